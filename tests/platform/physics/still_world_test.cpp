// A world where nothing was placed by hand passes over its placement
// checks; whatever is written after a still spell is seen at the next step.
#include <gtest/gtest.h>

#include <functional>

#include "physics_fixture.h"

namespace truck {
namespace {

using testing::PhysicsFixture;

struct StillWorld : PhysicsFixture {
  // Two crates asleep on the ground.
  RigidBody* a = nullptr;
  RigidBody* b = nullptr;
  void yard() {
    box(node("Ground", Vec3(0, -0.5f, 0)), Vec3(20, 1, 20));
    SceneNode& na = node("A", Vec3(-2, 0.5f, 0));
    a = &body(na, false, 5.f);
    box(na);
    SceneNode& nb = node("B", Vec3(2, 0.5f, 0));
    b = &body(nb, false, 5.f);
    box(nb);
    begin();
    step(200);
    ASSERT_TRUE(a->isSleeping() && b->isSleeping());
  }
};

TEST_F(StillWorld, ABodyPlacedByHandAfterAStillSpellFallsFromThere) {
  yard();
  a->node().transform().setPosition(Vec3(-2, 3, 0));
  step();
  EXPECT_NEAR(a->position().y, 3.f, 0.01f);
  step(10);
  EXPECT_LT(a->position().y, 2.9f);
  EXPECT_NEAR(b->position().y, 0.5f, 0.01f);
}

// Woken without being placed: the step after must move it all the same.
TEST_F(StillWorld, ASleeperWokenAfterAStillSpellMoves) {
  struct Case {
    const char* what;
    std::function<void(StillWorld&)> wake;
  };
  const Case cases[] = {
      {"its speed set", [](StillWorld& w) { w.a->setVelocity(Vec3(0, 5, 0)); }},
      {"its turning speed set", [](StillWorld& w) { w.a->setAngularVelocity(Vec3(0, 0, 3)); }},
      {"woken and pushed", [](StillWorld& w) {
         w.a->wakeUp();
         w.a->addImpulse(Vec3(0, 40, 0));
       }},
      {"gravity turned upwards", [](StillWorld& w) { w.world().setGravity(Vec3(0, 9.81f, 0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct Fresh : StillWorld {
      void TestBody() override {}
    } w;  // a yard of its own for each way
    w.yard();
    Vec3 p = w.a->position();
    Quat q = w.a->rotation();
    w.step(3);  // still: nothing looked at
    c.wake(w);
    w.step(5);
    EXPECT_TRUE(glm::length(w.a->position() - p) > 0.01f || std::fabs(glm::dot(w.a->rotation(), q)) < 0.999f);
  }
}

TEST_F(StillWorld, ATriggerPlacedOntoSleepersAfterAStillSpellIsEntered) {
  SceneNode& zone = node("Zone", Vec3(0, 50, 0));
  box(zone, Vec3(2.f), true);
  listen(zone, "zone");
  yard();
  take();
  zone.transform().setPosition(Vec3(2, 0.5f, 0));
  step();
  ASSERT_FALSE(take().empty());
}

TEST_F(StillWorld, AKinematicBodyRidingOnAFallingOneFollowsItIntoATrigger) {
  SceneNode& zone = node("Zone", Vec3(0, 0, 0));
  box(zone, Vec3(4.f, 1.f, 4.f), true);
  listen(zone, "zone");
  SceneNode& carrier = node("Carrier", Vec3(0, 6, 0));
  body(carrier, false, 5.f);
  box(carrier);
  SceneNode& rider = node("Rider", Vec3(0, 1, 0), &carrier);
  body(rider);
  box(rider, Vec3(0.5f));
  begin();
  bool entered = false;
  for (int i = 0; i < 100 && !entered; ++i) {
    step();
    for (auto& line : take()) entered = entered || line == "zone enter Rider";
  }
  EXPECT_TRUE(entered);
}

}  // namespace
}  // namespace truck
