// The 3D pointer: finds its target by tag, keeps it while it lives, and
// looks at it with world up.
#include "world/arrow_direction.h"

#include "world_fixture.h"

namespace truck {
namespace {

using testing::expectVec;

class ArrowDirection : public testing::WorldFixture {
 protected:
  ArrowDirection() {
    pointer = &node("Pointer");
    arrow = &pointer->add<arrowDirection>();
  }
  SceneNode& tagged(std::string name, std::string tag, Vec3 at) {
    SceneNode& n = node(std::move(name), nullptr, at);
    n.setTag(std::move(tag));
    return n;
  }
  SceneNode* pointer;
  arrowDirection* arrow;
};

TEST_F(ArrowDirection, PointsAtTheFirstCargoOrFinishByItsSwitch) {
  SceneNode& cargo = tagged("Cargo1", "Cargo", {10, 0, 0});
  tagged("Cargo2", "Cargo", {0, 0, -10});
  SceneNode& finish = tagged("End", "Finish", {0, 10, 0});
  begin();
  rt.frame(0.02f);
  EXPECT_EQ(arrow->target.get(), &cargo);
  expectVec(pointer->transform().forward(), {1, 0, 0});

  arrow->isFinish = true;
  arrow->target.reset();
  rt.frame(0.02f);
  EXPECT_EQ(arrow->target.get(), &finish);
  expectVec(pointer->transform().forward(), {0, 1, 0});
}

TEST_F(ArrowDirection, KeepsALiveTargetAndFindsAnotherOnceItIsGone) {
  SceneNode& first = tagged("Cargo1", "Cargo", {10, 0, 0});
  SceneNode& second = tagged("Cargo2", "Cargo", {0, 0, -10});
  begin();
  rt.frame(0.02f);
  ASSERT_EQ(arrow->target.get(), &first);
  first.transform().setPosition({0, 0, 10});  // the same piece moves: still followed
  rt.frame(0.02f);
  EXPECT_EQ(arrow->target.get(), &first);
  expectVec(pointer->transform().forward(), {0, 0, 1});

  scene.destroy(first);
  rt.frame(0.02f);  // gone at the end of this frame
  rt.frame(0.02f);
  EXPECT_EQ(arrow->target.get(), &second);
  expectVec(pointer->transform().forward(), {0, 0, -1});
}

TEST_F(ArrowDirection, NoTaggedNodeKeepsTheOrientation) {
  tagged("Wrong", "cargo", {10, 0, 0});  // tags match exactly
  pointer->transform().setEulerAngles({0, 33, 0});
  begin();
  rt.frame(0.02f);
  EXPECT_FALSE(arrow->target);
  testing::expectEuler(pointer->transform().eulerAngles(), {0, 33, 0});
}

}  // namespace
}  // namespace truck
