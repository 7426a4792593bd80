// The truck-relative arrow: its angle from where the waypoint lies to the
// truck's right and above it.
#include "world/navigate.h"

#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle_rig.h"
#include "world_fixture.h"

namespace truck {
namespace {

using testing::expectEuler;

class Navigate : public testing::WorldFixture {
 protected:
  Navigate() {
    truckNode = &node("Truck", nullptr, {10, 0, 10});
    auto& body = truckNode->add<RigidBody>();
    body.setIsKinematic(true);
    truckNode->add<VehicleRig>();
    arrowNode = &node("Arrow");
    goal = &node("Waypoint");
    nav = &node("Navigator").add<NAVIGATE>();
    nav->arrow = arrowNode;
    nav->waypoint = goal;
  }
  SceneNode *truckNode, *arrowNode, *goal;
  NAVIGATE* nav;
};

TEST_F(Navigate, AngleComesFromTheWaypointsRightAndUpInTheTrucksFrame) {
  struct Case {
    Vec3 truckEuler, goal;
    float want;
  } cases[] = {
      {{0, 0, 0}, {10, 5, 10}, 180},     // straight above
      {{0, 0, 0}, {15, 0, 10}, 270},     // to the right
      {{0, 0, 0}, {5, 0, 10}, 90},       // to the left
      {{0, 0, 0}, {15, 5, 10}, 225},     // right and up
      {{0, 0, 0}, {10, 5, 400}, 180},    // far ahead: the forward distance plays no part
      {{0, 90, 0}, {10, 0, 5}, 270},     // the truck faces +x, so -z is its right
  };
  begin();
  for (auto c : cases) {
    truckNode->transform().setEulerAngles(c.truckEuler);
    goal->transform().setPosition(c.goal);
    rt.frame(0.02f);
    expectEuler(arrowNode->transform().localEulerAngles(), {0, 150, c.want});
  }
}

TEST_F(Navigate, EmptyWaypointLeavesTheArrowAlone) {
  nav->waypoint.reset();
  arrowNode->transform().setLocalEulerAngles({0, 10, 20});
  begin();
  rt.frame(0.02f);
  expectEuler(arrowNode->transform().localEulerAngles(), {0, 10, 20});
}

TEST_F(Navigate, TheTruckIsFoundOnceWhenItStarts) {
  begin();
  rt.frame(0.02f);
  // A second truck that comes later is not followed.
  SceneNode& later = node("LaterTruck", nullptr, {100, 0, 100});
  later.add<RigidBody>().setIsKinematic(true);
  later.add<VehicleRig>();
  truckNode->get<VehicleRig>()->setEnabled(false);
  goal->transform().setPosition({10, 5, 10});
  rt.frame(0.02f);
  expectEuler(arrowNode->transform().localEulerAngles(), {0, 150, 180});
}

TEST(NavigateWithoutATruck, DoesNothing) {
  Runtime rt;
  auto s = std::make_unique<Scene>(rt, "Free");
  SceneNode& arrow = s->createNode("Arrow");
  auto& nav = s->createNode("Navigator").add<NAVIGATE>();
  nav.arrow = &arrow;
  nav.waypoint = &s->createNode("Waypoint", nullptr);
  rt.replaceScene(std::move(s));
  rt.frame(0.02f);
  expectEuler(arrow.transform().localEulerAngles(), {0, 0, 0});
}

}  // namespace
}  // namespace truck
