// A world where nothing was placed by hand passes over its placement
// checks; whatever is written after a still spell is seen at the next step.
#include <gtest/gtest.h>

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
