// A mission played through the physics: the chassis touching the hitch
// couples the trailer, and the trailer's two markers inside the parking
// space complete the mission.
#include "missions/mission_manager.h"
#include "missions/park_area.h"
#include "missions/trailer.h"
#include "missions/truck.h"
#include "missions/truck_loader.h"
#include "missions_fixture.h"
#include "platform/physics/joint.h"
#include "platform/media/mesh_renderer.h"
#include "platform/physics/vehicle_rig.h"
#include "world/arrow_2d_rotation.h"

namespace truck {
namespace {

class MissionPlay : public testing::MissionsFixture {
 protected:
  void SetUp() override {
    MissionManager::selectedMission = 0;  // MissionA: the tanker, parked at (100, 0, 0)
    loadBuild(1);
    frames(30);  // past the truck's hold
  }
  SceneNode& truckNode() { return *get<TruckLoader>("/Loader").lastTruck; }
  SceneNode& tanker() { return *truckNode().findChild("Tanker"); }
};

TEST_F(MissionPlay, CoupleThenParkCompletesTheMission) {
  Trailer& trailer = *tanker().get<Trailer>();
  EXPECT_FALSE(trailer.connectedTruck);
  Arrow2DRotation::instance->_target = nullptr;

  // The hitch is brought up against the chassis.
  tanker().transform().setLocalPosition(Vec3(0, 0, -7.5f));
  frames(2);
  EXPECT_EQ(trailer.connectedTruck.get(), truckNode().get<Truck>());
  EXPECT_EQ(tanker().get<Joint>()->connectedBody.get(), truckNode().get<Truck>()->trailerConnectPointRb.get());
  EXPECT_EQ(truckNode().get<Truck>()->driveRig->extraRearWheelCount(), 1u);
  EXPECT_EQ(Arrow2DRotation::instance->_target.get(), scene().findNode("/MissionA/Park"));
  EXPECT_FALSE(active("/Canvas/Result/Panel"));

  // The truck faces +x, so its trailer trails towards -x: this puts the
  // trailer's middle, and both its markers, in the parking space.
  truckNode().transform().setPosition(Vec3(107.5f, 0, 0));
  frames(2);
  EXPECT_EQ(rt->log().count("Park Edildi"), 1);
  EXPECT_TRUE(active("/Canvas/Result/Panel"));
  EXPECT_EQ(store().getInt("test.missionA"), 1);
  EXPECT_EQ(store().getInt("coin"), 1500);
  EXPECT_EQ(text("/Canvas/Result/Panel/Reward"), "1,500$");

  // Driving out again: both markers leave and the space turns red.
  truckNode().transform().setPosition(Vec3(10, 0, 0));
  frames(2);
  EXPECT_EQ(get<ParkArea>("/MissionA/Park").triggerCount, 0);
  EXPECT_EQ(get<MeshRenderer>("/MissionA/Park").drawnMaterial()->emission, Color(1, 0, 0, 1));
  EXPECT_EQ(store().getInt("coin"), 1500);
}

}  // namespace
}  // namespace truck
