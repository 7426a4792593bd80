// A trigger pair whose collider moved less than its distance from the
// trigger's faces keeps its answer untested. Near the faces, turning,
// growing, with the trigger moving and by teleport, the calls must come in
// the same steps and order as when every moved pair is tested.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace truck {
namespace {

using testing::TriggerJournal;
using V = std::vector<std::string>;
constexpr float kStep = 0.02f;

enum class Zone { Box, Sphere };    // a 4x4x4 box or a ball of radius 2, at the origin
enum class Shape { Cube, Long, Ball };  // 1x1x1, 6x0.2x0.2, radius 0.5

struct Case {
  const char* what;
  Zone zone;
  Shape shape;
  bool dynamic;  // moved by the simulation, without gravity, else by hand
  Vec3 start;
  int steps;
  // Before step i (from 1): what moves, by hand or by setting speeds.
  std::function<void(int i, SceneNode& mover, SceneNode& zone)> move;
  int enterAt, exitAt;  // the step the mover enters and leaves; 0 for never, -1 unchecked
  bool skips;           // some tests are kept back along the way
};

struct Outcome {
  V journal;
  size_t skipped = 0;
};

Outcome run(const Case& c, bool skip) {
  Outcome out;
  Runtime rt;
  auto s = std::make_unique<Scene>(rt, "Retest");
  Scene& scene = *s;
  scene.settings().fixedStep = kStep;
  SceneNode& zone = scene.createNode("Zone");
  if (c.zone == Zone::Box) {
    auto& b = zone.add<BoxCollider>();
    b.setSize(Vec3(4.f));
    b.setIsTrigger(true);
  } else {
    auto& b = zone.add<SphereCollider>();
    b.setRadius(2.f);
    b.setIsTrigger(true);
  }
  std::vector<std::string> lines;
  zone.add<TriggerJournal>(&lines, "zone");
  SceneNode& mover = scene.createNode("Mover");
  mover.transform().setPosition(c.start);
  auto& rb = mover.add<RigidBody>();
  rb.setIsKinematic(!c.dynamic);
  rb.setUseGravity(false);
  if (c.shape == Shape::Ball) mover.add<SphereCollider>().setRadius(0.5f);
  else mover.add<BoxCollider>().setSize(c.shape == Shape::Cube ? Vec3(1.f) : Vec3(6.f, 0.2f, 0.2f));
  mover.add<TriggerJournal>(&lines, "mover");
  rt.replaceScene(std::move(s));
  PhysicsWorld& world = *scene.findSystem<PhysicsWorld>();
  world.setRetestSkip(skip);
  for (int i = 1; i <= c.steps; ++i) {
    c.move(i, mover, zone);
    rt.frame(kStep);
    out.skipped += world.lastSkippedTests();
    for (auto& l : lines)
      if (l.find(" stay ") == std::string::npos || l.starts_with("zone")) out.journal.push_back(std::to_string(i) + " " + l);
    lines.clear();
  }
  return out;
}

int stepOf(const V& journal, const std::string& line) {
  for (auto& l : journal)
    if (l.substr(l.find(' ') + 1) == line) return std::stoi(l);
  return 0;
}

void at(SceneNode& n, Vec3 p) { n.transform().setPosition(p); }

TEST(TriggerRetest, CallsComeInTheSameStepsAsWhenEveryMovedPairIsTested) {
  const Case cases[] = {
      // The box's face is at x = 2: a cube touches it from x = 2.5 in.
      {"a cube creeping in towards a face", Zone::Box, Shape::Cube, false, Vec3(3.005f, 0, 0), 60,
       [](int i, SceneNode& m, SceneNode&) { at(m, Vec3(3.005f - 0.01f * i, 0, 0)); }, 51, 0, true},
      {"a cube creeping out through a face", Zone::Box, Shape::Cube, false, Vec3(1.995f, 0, 0), 60,
       [](int i, SceneNode& m, SceneNode&) { at(m, Vec3(1.995f + 0.01f * i, 0, 0)); }, 1, 51, true},
      {"a cube creeping in through a corner, on a slant", Zone::Box, Shape::Cube, false, Vec3(3.2f, 3.1f, 0.3f), 80,
       [](int i, SceneNode& m, SceneNode&) { at(m, Vec3(3.2f - 0.01f * i, 3.1f - 0.012f * i, 0.3f)); }, -1, 0, true},
      {"a cube hopping a millimetre a step outside, then jumping in and out", Zone::Box, Shape::Cube, false,
       Vec3(3.5f, 0, 0), 40,
       [](int i, SceneNode& m, SceneNode&) {
         if (i < 20) at(m, Vec3(3.5f - 0.001f * i, 0, 0));
         else if (i == 20) at(m, Vec3(0.f));
         else if (i < 31) at(m, Vec3(0.001f * (i - 20), 0, 0));
         else if (i == 31) at(m, Vec3(3.5f, 0, 0));
       },
       20, 31, true},
      {"a long box turning on the spot by a face", Zone::Box, Shape::Long, false, Vec3(4.5f, 0, 0), 90,
       [](int i, SceneNode& m, SceneNode&) {
         float deg = i <= 45 ? 90.f - 2.f * i : 2.f * (i - 45);
         m.transform().setRotation(angleAxis(deg, kUp));
       },
       -1, -1, false},
      {"a long box spun by the simulation by a face", Zone::Box, Shape::Long, true, Vec3(4.6f, 0, 0.5f), 120,
       [](int i, SceneNode& m, SceneNode&) {
         if (i == 1) m.get<RigidBody>()->setAngularVelocity(Vec3(0, 2.f, 0));
       },
       -1, -1, false},
      {"a cube drifting right through under its own speed", Zone::Box, Shape::Cube, true, Vec3(4.f, 0.3f, 0), 200,
       [](int i, SceneNode& m, SceneNode&) {
         if (i == 1) m.get<RigidBody>()->setVelocity(Vec3(-2.f, 0, 0));
       },
       -1, -1, true},
      {"a trigger creeping onto a still cube", Zone::Box, Shape::Cube, false, Vec3(3.005f, 0, 0), 60,
       [](int i, SceneNode&, SceneNode& z) { at(z, Vec3(0.01f * i, 0, 0)); }, 51, 0, false},
      // Bounds overlapping from the start: the pair is there before they touch.
      {"a trigger creeping at a still ball by its corner", Zone::Box, Shape::Ball, false, Vec3(2.4f, 2.4f, 0), 60,
       [](int i, SceneNode&, SceneNode& z) { at(z, Vec3(0.001f * i, 0.001f * i, 0)); }, 47, 0, false},
      {"a cube growing on the spot by a face", Zone::Box, Shape::Cube, false, Vec3(3.005f, 0, 0), 60,
       [](int i, SceneNode& m, SceneNode&) { m.get<BoxCollider>()->setSize(Vec3(1.f + 0.02f * i)); }, 51, 0, false},
      {"a ball creeping into a round trigger", Zone::Sphere, Shape::Ball, false, Vec3(0, 3.005f, 0), 60,
       [](int i, SceneNode& m, SceneNode&) { at(m, Vec3(0, 3.005f - 0.01f * i, 0)); }, 51, 0, true},
      {"a cube wandering inside a round trigger and out", Zone::Sphere, Shape::Cube, false, Vec3(0.f), 120,
       [](int i, SceneNode& m, SceneNode&) {
         at(m, Vec3(0.03f * i * std::cos(0.2f * i), 0.02f * i, 0.03f * i * std::sin(0.2f * i)));
       },
       -1, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome plain = run(c, false);
    Outcome skipping = run(c, true);
    EXPECT_EQ(skipping.journal, plain.journal);
    EXPECT_EQ(plain.skipped, 0u);
    if (c.skips) {
      EXPECT_GT(skipping.skipped, 0u);
    }
    if (c.enterAt >= 0) {
      EXPECT_EQ(stepOf(plain.journal, "zone enter Mover"), c.enterAt);
    }
    if (c.exitAt >= 0) {
      EXPECT_EQ(stepOf(plain.journal, "zone exit Mover"), c.exitAt);
    }
    // Where nothing is checked by step, something still happened to compare.
    if (c.enterAt < 0) {
      EXPECT_GT(stepOf(plain.journal, "zone enter Mover"), 0);
    }
  }
}

}  // namespace
}  // namespace truck
