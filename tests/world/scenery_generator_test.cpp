// The scenery built from a seed: the same seed builds the same, another
// seed builds otherwise; nothing lands on a road or a kept place, nothing
// has a collider, and every landmark gets its mast.
#include "world/scenery_generator.h"

#include "platform/physics/collider.h"
#include "platform/media/mesh_renderer.h"
#include "world_fixture.h"

namespace truck {
namespace {

// A world of its own for each build.
struct World : testing::WorldFixture {
  using WorldFixture::begin;
  using WorldFixture::node;
  using WorldFixture::rt;
  void TestBody() override {}
};

class Scenery : public ::testing::Test {
 protected:
  std::vector<Vec3> build(int32_t seed) {
    World fresh;
    SceneNode& depot = fresh.node("Depot", nullptr, {0, 0, 0});
    SceneNode& root = fresh.node("Scenery");
    auto& g = root.add<SceneryGenerator>();
    g.seed = seed;
    g.area = {2200.f, 2200.f};
    g.keepClear = {&depot};
    g.landmarks = {&depot};
    fresh.begin();
    fresh.rt.frame(0.02f);
    std::vector<Vec3> out;
    masts = 0;
    for (auto& c : root.children()) {
      EXPECT_EQ(c->get<Collider>(), nullptr) << c->name();
      EXPECT_NE(c->get<MeshRenderer>(), nullptr) << c->name();
      Vec3 p = c->transform().position();
      if (c->name().rfind("Mast", 0) == 0) {
        ++masts;
        continue;
      }
      if (c->name().rfind("Post", 0) != 0) {
        Vec3 s = c->transform().lossyScale();
        float r = c->name().rfind("Building", 0) == 0 ? 0.5f * std::hypot(s.x, s.z) : 0.f;
        EXPECT_FALSE(g.blocked({p.x, p.z}, r)) << c->name() << " at " << p.x << ", " << p.z;
      }
      out.push_back(p);
    }
    return out;
  }
  int masts = 0;
};

TEST_F(Scenery, TheSeedDecidesTheSceneryAndItKeepsOffRoadsAndKeptPlaces) {
  std::vector<Vec3> a = build(7), b = build(7), c = build(8);
  EXPECT_EQ(masts, 2);  // a mast and its lamp
  EXPECT_GT(a.size(), 500u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

}  // namespace
}  // namespace truck
