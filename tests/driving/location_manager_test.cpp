// Saving and restoring the truck's place, in both modes, on scenes built in
// code; leaving a scene is replacing it with a fresh copy over the same store.
#include <gtest/gtest.h>

#include "driving/location_manager.h"
#include "driving/location_manager_creer.h"
#include "game/registry.h"
#include "platform/scene/runtime.h"

namespace truck {
namespace {

// Runs both location managers through saving, leaving and coming back, and checks the truck, the
// holders and the store. enter() builds a fresh scene for a mode and replaces the old one, while
// the runtime and its store live on, so whatever a new scene restores must have come through the
// store. Tests place the truck with moveTruck(), let time pass with run(), and either wait for the
// automatic save or call the manager's save and jump directly. The automatic save and the player's
// own slot use separate keys, and each mode has its own set of both.
enum class Mode { FreeDrive, Career };

struct Place {
  Vec3 position;
  Vec3 euler;
};

// One driving scene: the truck, the two holders and the manager.
struct DrivingScene {
  SceneNode* truck = nullptr;
  SceneNode* saver = nullptr;
  SceneNode* saver2 = nullptr;
  LocationManager* manager = nullptr;
};

struct LocationFixture : ::testing::Test {
  Runtime rt;
  // Points into the scene the runtime holds now. enter() refills every pointer, so one copied out
  // before that call belongs to the replaced scene.
  DrivingScene s;

  // Builds the mode's scene as the level file would place it, and enters it.
  void enter(Mode mode, Place truckAt = {{10, 0, 20}, {0, 0, 0}}) {
    auto scene = std::make_unique<Scene>(rt, mode == Mode::Career ? "Career" : "FreeDrive");
    s.truck = &scene->createNode("TIR");
    s.truck->transform().setPosition(truckAt.position);
    s.truck->transform().setEulerAngles(truckAt.euler);
    s.saver = &scene->createNode("LocationSaver");
    // Away from the truck's starting place, so a jump made with an empty slot can be recognised by
    // where it lands.
    s.saver->transform().setPosition({-50, 0, -50});
    s.saver2 = &scene->createNode("LocationSaver2");
    SceneNode& m = scene->createNode("LocationManager");
    s.manager = mode == Mode::Career ? &m.add<LocationManagerCreer>() : &m.add<LocationManager>();
    s.manager->LocationSaver = s.saver;
    s.manager->LocationSaver2 = s.saver2;
    s.manager->LocationFinder = s.truck;
    s.manager->PlayerVehicle = s.truck;
    rt.replaceScene(std::move(scene));
    rt.frame(0.f);  // the scene starts
  }
  void run(float seconds, float dt = 0.25f) {
    // The small margin keeps rounding in t from adding a frame at the end. At the default dt,
    // run(5.f) is 20 frames.
    for (float t = 0; t + 1e-4f < seconds; t += dt) rt.frame(dt);
  }
  PrefStore& store() { return rt.store(); }
  void moveTruck(Place p) {
    s.truck->transform().setPosition(p.position);
    s.truck->transform().setEulerAngles(p.euler);
  }
};

void expectNear(Vec3 got, Vec3 want, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << what << " [" << i << "]";
}

TEST_F(LocationFixture, FirstVisitRestoresNothingAndSavesFiveSecondsAfterStart) {
  enter(Mode::FreeDrive);
  expectNear(s.truck->transform().position(), {10, 0, 20}, "truck stays where the scene put it");
  // Nineteen frames, one short of five seconds. The truck moves only after them, so the values
  // saved by the next frame show that the place is read when the save happens, not when the scene
  // starts.
  run(4.75f);
  EXPECT_FALSE(store().hasKey(keys::kKonumKayitKontrol));
  moveTruck({{30, 1, 40}, {0, 90, 0}});
  run(0.25f);
  EXPECT_EQ(store().getInt(keys::kKonumKayitKontrol), 1);
  EXPECT_FLOAT_EQ(store().getFloat(keys::kTruckPosX), 30);
  EXPECT_FLOAT_EQ(store().getFloat(keys::kTruckPosY), 1);
  EXPECT_FLOAT_EQ(store().getFloat(keys::kTruckPosZ), 40);
  EXPECT_NEAR(store().getFloat(keys::kTruckRotY), 90, 1e-3f);
  expectNear(s.saver2->transform().position(), {30, 1, 40}, "the automatic holder follows the truck");
}

TEST_F(LocationFixture, LeavingBetweenSavesRestoresTheLastSavedPlace) {
  for (Mode mode : {Mode::FreeDrive, Mode::Career}) {
    SCOPED_TRACE(mode == Mode::Career ? "career" : "free drive");
    // Both modes share one runtime and so one store; clearing it makes each pass a first visit.
    store().deleteAll();
    enter(mode);
    moveTruck({{100, 2, 200}, {0, 45, 0}});
    run(5.f);  // saved here
    moveTruck({{400, 0, 500}, {0, 180, 0}});
    run(3.f);  // left before the next save
    // The new scene puts its truck at {10, 0, 20} unrotated, so finding it at {100, 2, 200} means
    // it was restored, and not from the later, unsaved {400, 0, 500}.
    enter(mode);
    expectNear(s.truck->transform().position(), {100, 2, 200}, "position");
    expectNear(s.truck->transform().eulerAngles(), {0, 45, 0}, "rotation");
  }
}

TEST_F(LocationFixture, PausedGameSavesNothing) {
  enter(Mode::FreeDrive);
  rt.setTimeScale(0.f);
  // Twelve times the saving delay goes by with no save, so the delay counts scaled time. Once time
  // runs again, five seconds are enough.
  run(60.f);
  EXPECT_FALSE(store().hasKey(keys::kKonumKayitKontrol));
  rt.setTimeScale(1.f);
  run(5.f);
  EXPECT_EQ(store().getInt(keys::kKonumKayitKontrol), 1);
}

TEST_F(LocationFixture, SavedLocationMovesOnlyItsHolderOnStartAndJumpRestoresRotation) {
  enter(Mode::FreeDrive);
  moveTruck({{7, 0, 8}, {0, 270, 0}});
  // The player's save writes at once, without waiting for the automatic one, and sets its own
  // flag.
  s.manager->locaitonSave();
  EXPECT_EQ(store().getInt(keys::kLocationSaveControl), 1);
  EXPECT_FLOAT_EQ(store().getFloat(keys::kLocationPositionX), 7);
  EXPECT_NEAR(store().getFloat(keys::kLocationRotationY), 270, 1e-3f);

  enter(Mode::FreeDrive);  // no automatic save yet: the truck stays put
  expectNear(s.truck->transform().position(), {10, 0, 20}, "truck not moved by the player's slot");
  expectNear(s.saver->transform().position(), {7, 0, 8}, "holder restored");
  s.manager->locaitonGo();
  expectNear(s.truck->transform().position(), {7, 0, 8}, "jump position");
  expectNear(s.truck->transform().eulerAngles(), {0, 270, 0}, "jump rotation");
}

TEST_F(LocationFixture, EachModeKeepsItsOwnSlots) {
  enter(Mode::FreeDrive);
  moveTruck({{7, 0, 8}, {0, 30, 0}});
  s.manager->locaitonSave();
  run(5.f);
  // By now free drive has made both its manual and its automatic save, so a key shared with career
  // would already be in the store.
  for (auto k : {keys::kKonumKayitKontrolX, keys::kTruckPosXX, keys::kTruckRotYY, keys::kLocationSaveControlX,
                 keys::kLocationPositionXX, keys::kLocationRotationYY})
    EXPECT_FALSE(store().hasKey(k)) << k;

  // The career slot is still empty: the jump goes to the career scene's holder.
  enter(Mode::Career);
  expectNear(s.truck->transform().position(), {10, 0, 20}, "career restores nothing");
  s.manager->locaitonGo();
  expectNear(s.truck->transform().position(), {-50, 0, -50}, "career holder's own place");
  // The jump left the truck at x -50, so a career save that went to free drive's keys would
  // overwrite the 7 checked below.
  s.manager->locaitonSave();
  run(5.f);
  EXPECT_FLOAT_EQ(store().getFloat(keys::kLocationPositionX), 7) << "free drive's slot untouched";
  EXPECT_FLOAT_EQ(store().getFloat(keys::kTruckPosX), 7) << "free drive's automatic slot untouched";
  EXPECT_FLOAT_EQ(store().getFloat(keys::kLocationPositionXX), -50);
}

TEST(LocationManagerTypes, BothAreRegisteredWithTheirFieldsAndOperations) {
  auto rt = makeGameRuntime();
  for (const char* name : {"LocationManager", "LocationManagerCreer"}) {
    auto obj = rt->types().find(name)->create();
    std::vector<std::string> members;
    for (auto& m : listMembers(*obj)) members.push_back(m.name);
    // The lists are compared whole, so the order counts too: fields first, then operations, and
    // the same for both types.
    std::vector<std::string> want = {"LocationSaver", "LocationSaver2", "LocationFinder", "PlayerVehicle",
                                     "locaitonSave", "locaitonGo"};
    EXPECT_EQ(members, want) << name;
  }
}

}  // namespace
}  // namespace truck
