// Spinning scenery: the per-step Euler adder and the per-second rotator.
#include "world/rotator.h"

#include "platform/scene/describe.h"
#include "world/rotate.h"
#include "world_fixture.h"

namespace truck {
namespace {

using testing::expectEuler;

class Spinners : public testing::WorldFixture {};

TEST_F(Spinners, RotatorTurnsAHundredDegreesASecondAtAnyFrameRate) {
  struct Case {
    int frames;
    float dt;
  } cases[] = {{60, 1.f / 60}, {30, 1.f / 30}, {144, 1.f / 144}, {7, 1.f / 7}};
  std::vector<SceneNode*> nodes;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SceneNode& n = node("Spinner" + std::to_string(i));
    n.add<Rotator>().dir = {0, 1, 0};
    nodes.push_back(&n);
  }
  begin();
  // Each spinner sees a different frame rate for one second of game time.
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (size_t j = 0; j < nodes.size(); ++j) nodes[j]->get<Rotator>()->setEnabled(j == i);
    rt.frames(cases[i].frames, cases[i].dt);
    expectEuler(nodes[i]->transform().eulerAngles(), {0, 100, 0}, 0.05f);
  }
}

TEST_F(Spinners, RotatorTurnsAboutItsOwnAxes) {
  SceneNode& n = node("Tilted");
  n.transform().setEulerAngles({90, 0, 0});  // own up now lies along world +z
  auto& r = n.add<Rotator>();
  r.dir = {0, 1, 0};
  r.speed = 90;
  begin();
  rt.frames(10, 0.1f);
  // Turning about its own up keeps that axis where it was.
  testing::expectVec(n.transform().up(), quatFromEuler({90, 0, 0}) * kUp);
}

TEST_F(Spinners, RotateAddsFiveDegreesOfYawEachPhysicsStep) {
  SceneNode& n = node("Fan");
  n.add<Rotate>();
  rt.setFixedStepOverride(0.02f);
  begin();
  rt.frames(10, 0.02f);  // ten steps
  expectEuler(n.transform().eulerAngles(), {0, 50, 0});
  rt.frames(40, 0.02f);  // one second in all: 250 degrees
  expectEuler(n.transform().eulerAngles(), {0, 250, 0});
}

TEST_F(Spinners, RotateStepComesFromTheScene) {
  SceneNode& n = node("Wheel");
  auto& r = n.add<Rotate>();
  ASSERT_TRUE(readField(r, "vector3", Json::array({0, 0, 2})));
  rt.setFixedStepOverride(0.02f);
  begin();
  rt.frames(5, 0.02f);
  expectEuler(n.transform().eulerAngles(), {0, 0, 10});
}

}  // namespace
}  // namespace truck
