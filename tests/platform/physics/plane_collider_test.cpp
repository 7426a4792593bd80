/*
 * Drops boxes onto a PlaneCollider and moves a trigger across it, to show that a plane has no edge
 * and has a solid side below its surface. Each test builds its nodes first, calls begin, then
 * steps the world and reads positions or the journal lines that listen gathers and take empties.
 */
#include "platform/physics/plane_collider.h"

#include "physics_fixture.h"

namespace truck::testing {
namespace {

using V = std::vector<std::string>;

struct Planes : PhysicsFixture {};

TEST_F(Planes, BoxesComeToRestOnThePlaneFarPastAnyEdge) {
  node("Ground").add<PlaneCollider>();
  SceneNode& tilted = node("Slope", Vec3(0, -20, 0));
  tilted.transform().setLocalRotation(quatFromEuler(Vec3(0, 0, 90)));  // a wall facing -x at x=0, far below
  tilted.add<PlaneCollider>().setIsTrigger(true);                       // a plane is never a trigger
  SceneNode& near = node("Near", Vec3(0, 2, 0));
  body(near, false, 5.f);
  box(near);
  SceneNode& far = node("Far", Vec3(5000, 2, -3000));
  body(far, false, 5.f);
  box(far);
  begin();
  step(150);
  // The default box is 1 high, so at rest its centre is half that above the plane: 0.5.
  EXPECT_NEAR(near.transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(far.transform().position().y, 0.5f, 0.05f);
  EXPECT_FALSE(tilted.get<PlaneCollider>()->isTrigger());
}

TEST_F(Planes, ATriggerOnABodyMeetsThePlaneOnlyWhereItReachesBelowIt) {
  node("Ground").add<PlaneCollider>();
  SceneNode& probe = node("Probe", Vec3(0, 3, 0));
  body(probe);
  box(probe, Vec3(1.f), true);
  listen(probe, "probe");
  begin();
  step();
  EXPECT_TRUE(take().empty());
  probe.transform().setPosition(Vec3(40, 0.4f, 40));  // its bottom face below the ground
  step();
  EXPECT_EQ(take(), (V{"probe enter Ground", "probe stay Ground"}));
  // At 0.6 the bottom face is 0.1 above the ground, where 0.4 had put it 0.1 below.
  probe.transform().setPosition(Vec3(40, 0.6f, 40));
  step();
  EXPECT_EQ(take(), (V{"probe exit Ground"}));
}

}  // namespace
}  // namespace truck::testing
