// Coupling: the truck's chassis touching a trailer's coupling volume hitches
// the trailer to that truck (parent, wheels, lights, behaviour, the rig's
// extra wheels, the joint) and aims the arrow at the parking space again.
#include "missions/trailer_connect_trigger.h"

#include "missions/mission_manager.h"
#include "missions/trailer.h"
#include "missions/truck.h"
#include "missions/truck_loader.h"
#include "missions_fixture.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/trailer_behaviour.h"
#include "platform/physics/vehicle_light.h"
#include "platform/physics/vehicle_rig.h"
#include "platform/physics/wheel_collider.h"
#include "world/arrow_2d_rotation.h"

namespace truck {
namespace {

// The tanker begins as an uncoupled child of the truck's node. The tests call the hitch's handler
// directly, so no contact has to be simulated.
class Coupling : public testing::MissionsFixture {
 protected:
  void SetUp() override {
    MissionManager::selectedMission = 0;  // the tanker's mission
    loadBuild(1);
    frames(1);
  }
  SceneNode& truckNode() { return *get<TruckLoader>("/Loader").lastTruck; }
  // Looked up through the truck, so this and the helpers built on it work only while the tanker is
  // the truck's child. A test that detaches it must take its reference first.
  SceneNode& tankerNode() { return *truckNode().findChild("Tanker"); }
  Trailer& tanker() { return *tankerNode().get<Trailer>(); }
  TrailerConnectTrigger& hitch() { return *tankerNode().findChild("Hitch")->get<TrailerConnectTrigger>(); }
  Collider& chassis() { return *truckNode().findChild("Chassis")->get<BoxCollider>(); }
};

TEST_F(Coupling, TrailerFindsItsLightsAndBehaviourWhenCreated) {
  // Stops the test here when the list is empty, because the next line reads its first element.
  ASSERT_EQ(tanker().lights().size(), 1u);
  EXPECT_EQ(tanker().lights()[0].get(), tankerNode().findChild("Light")->get<VehicleLight>());
  EXPECT_EQ(tanker().behaviour(), tankerNode().get<TrailerBehaviour>());
}

TEST_F(Coupling, EnableAndDisableSwitchWheelsLightsAndBehaviour) {
  WheelCollider& wheel = *tankerNode().findChild("Wheel")->get<WheelCollider>();
  VehicleLight& light = *tankerNode().findChild("Light")->get<VehicleLight>();
  TrailerBehaviour& behaviour = *tankerNode().get<TrailerBehaviour>();
  tanker().Enable();
  EXPECT_TRUE(wheel.enabled());
  EXPECT_TRUE(light.enabled());
  EXPECT_TRUE(behaviour.enabled());
  // Called after Enable has been seen to switch all three on, so the false values below must be
  // the work of Disable.
  tanker().Disable();
  EXPECT_FALSE(wheel.enabled());
  EXPECT_FALSE(light.enabled());
  EXPECT_FALSE(behaviour.enabled());
}

TEST_F(Coupling, ChassisContactCouplesTheTrailerToThatTruck) {
  // Standing free, away from the truck.
  SceneNode& trailer = tankerNode();
  // Detached, moved and turned 30 degrees, so the checks below can tell that coupling gives the
  // trailer a new parent without moving or turning it in the world.
  trailer.setParent(nullptr, true);
  trailer.transform().setPosition(Vec3(3, 0, -60));
  trailer.transform().setEulerAngles(Vec3(0, 30, 0));
  // Cleared so that a target found afterwards must have been set by the coupling.
  Arrow2DRotation::instance->_target = nullptr;
  Truck& truck = *truckNode().get<Truck>();

  // The hitch is reached from the kept reference, since hitch() searches under the truck, where
  // the trailer is not at this point.
  trailer.findChild("Hitch")->get<TrailerConnectTrigger>()->onTriggerEnter(chassis());

  EXPECT_EQ(trailer.get<Trailer>()->connectedTruck.get(), &truck);
  EXPECT_EQ(trailer.parent(), &truckNode());
  // World values are compared, because the local ones change with the parent.
  testing::expectVec(trailer.transform().position(), Vec3(3, 0, -60));
  testing::expectEuler(trailer.transform().eulerAngles(), Vec3(0, 30, 0));
  EXPECT_TRUE(trailer.findChild("Wheel")->get<WheelCollider>()->enabled());
  EXPECT_TRUE(trailer.findChild("Light")->get<VehicleLight>()->enabled());
  EXPECT_TRUE(trailer.get<TrailerBehaviour>()->enabled());
  EXPECT_EQ(truck.driveRig->extraRearWheelCount(), 1u);
  EXPECT_EQ(trailer.get<Joint>()->connectedBody.get(), truck.trailerConnectPointRb.get());
  EXPECT_EQ(Arrow2DRotation::instance->_target.get(), scene().findNode("/MissionA/Park"));
}

TEST_F(Coupling, OnlyTheChassisCouples) {
  for (const char* tag : {"Trailer", "Untagged", "chassis"}) {
    // Each body is a child of the truck, as the chassis is, so the tag is the one thing that can
    // keep it from coupling.
    SceneNode& n = scene().createNode(std::string("Other ") + tag, &truckNode());
    n.setTag(tag);
    hitch().onTriggerEnter(n.add<BoxCollider>());
  }
  EXPECT_FALSE(tanker().connectedTruck);
  EXPECT_FALSE(tankerNode().findChild("Wheel")->get<WheelCollider>()->enabled());
  EXPECT_EQ(truckNode().get<Truck>()->driveRig->extraRearWheelCount(), 0u);
  // The joint is there before coupling but has no body at its other end.
  EXPECT_FALSE(tankerNode().get<Joint>()->connectedBody);
}

TEST_F(Coupling, ASecondContactCouplesAgain) {
  hitch().onTriggerEnter(chassis());
  // Switching the trailer off between the contacts shows that the second one does the work again:
  // the wheel comes back on.
  tanker().Disable();
  hitch().onTriggerEnter(chassis());
  EXPECT_TRUE(tankerNode().findChild("Wheel")->get<WheelCollider>()->enabled());
  EXPECT_EQ(tankerNode().parent(), &truckNode());
  // Coupling twice must not add the same wheel to the rig twice, so the count is 1 and not 2.
  EXPECT_EQ(truckNode().get<Truck>()->driveRig->extraRearWheelCount(), 1u);
}

}  // namespace
}  // namespace truck
