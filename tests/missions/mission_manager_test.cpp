// The mission scene's start: the chosen mission is placed, the truck shows
// its trailer and stands on the base point, the arrow points at the parking
// space and the job time runs with game time.
#include "missions/mission_manager.h"

#include "missions/mission.h"
#include "missions/park_area.h"
#include "missions/truck_loader.h"
#include "missions_fixture.h"
#include "platform/physics/rigid_body.h"
#include "world/arrow_2d_rotation.h"

namespace truck {
namespace {

// Enters the mission scene with a chosen index and checks what its start sets up. The choice
// travels in the static MissionManager::selectedMission, which outlives a scene load and so must
// be set before the load. From there the tests follow the placed mission to the truck's trailer
// and position, the arrow's target and the job clock. Later tests pause time or start a second
// mission in the same scene.
class MissionStart : public testing::MissionsFixture {
 protected:
  void enter(int32_t chosen) {
    MissionManager::selectedMission = chosen;
    loadBuild(1);
    frames(1);
  }
  MissionManager& manager() { return get<MissionManager>("/Manager"); }
  SceneNode& truck() { return *get<TruckLoader>("/Loader").lastTruck; }
};

TEST_F(MissionStart, ChosenMissionIsPlacedWithTrailerArrowBasePointAndJobTime) {
  enter(1);
  Mission* placed = manager().lastMission.get();
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->node().name(), "MissionB");
  EXPECT_EQ(placed->node().parent(), nullptr);
  EXPECT_FALSE(placed->node().isTemplate());
  testing::expectVec(placed->node().transform().position(), Vec3(-100, 0, 0));

  // The mission names the flatbed: only the truck's flatbed shows.
  EXPECT_TRUE(truck().findChild("Flatbed")->activeSelf());
  EXPECT_FALSE(truck().findChild("Tanker")->activeSelf());

  Arrow2DRotation* arrow = Arrow2DRotation::instance.get();
  ASSERT_NE(arrow, nullptr);
  EXPECT_TRUE(arrow->node().activeSelf());
  // The arrow has to aim at the node that carries the ParkArea, not at the mission's root.
  EXPECT_EQ(arrow->_target.get(), &placed->node().findChild("Park")->get<ParkArea>()->node());

  testing::expectVec(truck().transform().position(), Vec3(-10, 0, 0));
  testing::expectEuler(truck().transform().eulerAngles(), Vec3(0, 90, 0));
  // One frame adds 0.02 seconds, so the clock reads 0.02 after entering and 0.22 after ten more
  // frames.
  EXPECT_NEAR(manager().jobTime, 0.02f, 1e-5f);
  frames(10);
  EXPECT_NEAR(manager().jobTime, 0.22f, 1e-4f);
}

TEST_F(MissionStart, NoMissionWithoutAChoiceInTheList) {
  // The list holds four missions at indexes 0 to 3, so 4 is the first past the end and -1 means no
  // choice.
  for (int32_t chosen : {-1, 4, 99, -2}) {
    rt = makeGameRuntime();
    enter(chosen);
    frames(10);
    EXPECT_FALSE(manager().lastMission) << chosen;
    EXPECT_FLOAT_EQ(manager().jobTime, 0.f) << chosen;
    EXPECT_FALSE(Arrow2DRotation::instance->node().activeSelf()) << chosen;
    for (const char* name : {"MissionA", "MissionB", "MissionC", "MissionD"}) EXPECT_EQ(scene().findNode(std::string("/") + name), nullptr);
    // With no mission there is no base point to move to, so the truck stays where the scene puts
    // it.
    testing::expectVec(truck().transform().position(), Vec3(0, 0, -50));
  }
}

TEST_F(MissionStart, JobTimeStandsStillWhilePaused) {
  enter(0);
  frames(9);
  float before = manager().jobTime;
  // Frames still run at time scale 0 but add no game time. Back at scale 1, five frames add 5 x
  // 0.02 = 0.1 seconds.
  rt->setTimeScale(0.f);
  frames(30);
  EXPECT_FLOAT_EQ(manager().jobTime, before);
  rt->setTimeScale(1.f);
  frames(5);
  EXPECT_NEAR(manager().jobTime, before + 0.1f, 1e-4f);
}

TEST_F(MissionStart, StartingAnotherMissionReplacesThePlacedOne) {
  enter(0);
  manager().StartLevel(2);
  frames(1);
  EXPECT_EQ(scene().findNode("/MissionA"), nullptr);
  ASSERT_NE(scene().findNode("/MissionC"), nullptr);
  EXPECT_EQ(manager().lastMission.get(), scene().findNode("/MissionC")->get<Mission>());
  EXPECT_EQ(Arrow2DRotation::instance->_target.get(), scene().findNode("/MissionC/Park"));
  EXPECT_TRUE(truck().findChild("Tanker")->activeSelf());
  // The clock restarts with the new mission: after one frame it reads 0.02, where a clock carried
  // over from the first mission would read 0.04.
  EXPECT_NEAR(manager().jobTime, 0.02f, 1e-5f);
}

}  // namespace
}  // namespace truck
