// Both drive managers on a small driving scene built in code: fuel start-up
// and saving, the warning and the empty-tank stop, refills, money, teleport,
// pause, mute and sounds. Leaving a scene is replacing it over the same store.
#include <gtest/gtest.h>

#include <memory>

#include "driving/game_manager_creer.h"
#include "driving/game_manager_free_drive.h"
#include "game/registry.h"
#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {
namespace {

// Runs the career and free-drive managers through the same checks and pins down where they differ.
// A test enters a mode, which builds a scene with a truck, labels, panels and one manager, then
// sets the tank or the money, runs frames until the next fuel pass or calls a button's method, and
// reads the result from the scene, the store and the time scale. The store belongs to the runtime
// and outlasts each scene, so values written in one mode are found by the next. Tests that need a
// first run have to clear it before entering.
enum class Mode { Career, FreeDrive };
const char* name(Mode m) { return m == Mode::Career ? "career" : "free drive"; }
// Game seconds between two fuel passes. Checks that wait for a pass use this, since one second is
// enough in career but only a fifth of the wait in free drive.
float period(Mode m) { return m == Mode::Career ? 1.f : 5.f; }

// Holds the runtime and shortcuts into the scene entered last. The raw pointers own nothing and
// are set again by each enter(), so a copy kept from before that call refers to the replaced
// scene. Of career and freeDrive, only the one for the current mode is non-null; manager points to
// the same object through the shared base.
struct DriveFixture : ::testing::Test {
  Runtime rt;
  Mode mode = Mode::Career;

  SceneNode* truck = nullptr;
  VehicleRig* rig = nullptr;
  TextLabel* money0 = nullptr;
  TextLabel* money1 = nullptr;
  TextLabel* fuelText = nullptr;
  SceneNode* lowPanel = nullptr;
  SceneNode* overPanel = nullptr;
  SceneNode* cursor = nullptr;
  SceneNode* cube = nullptr;
  AudioListener* listener = nullptr;
  AudioSource* source = nullptr;
  DriveManager* manager = nullptr;
  GameManagerCreer* career = nullptr;
  GameManagerFreeDrive* freeDrive = nullptr;

  TextLabel* label(Scene& s, const char* n) { return &s.createNode(n).add<TextLabel>(); }
  SceneNode* point(Scene& s, const char* n, Vec3 p, Vec3 euler) {
    SceneNode& node = s.createNode(n);
    node.transform().setPosition(p);
    node.transform().setEulerAngles(euler);
    return &node;
  }

  // Builds the mode's driving scene and makes it the running one; the
  // managers are created (awake) at once, started on the first frame.
  void enter(Mode m) {
    mode = m;
    auto s = std::make_unique<Scene>(rt, m == Mode::Career ? "Career" : "FreeDrive");
    truck = &s->createNode("TIR");
    // Away from the origin and from every target point, so that a truck that was not moved can be
    // told from one that was.
    truck->transform().setPosition({5, 0, 5});
    rig = &truck->add<VehicleRig>();
    money0 = label(*s, "Money0");
    money1 = label(*s, "Money1");
    fuelText = label(*s, "Fuel");
    lowPanel = &s->createNode("LowFuel");
    overPanel = &s->createNode("OverFuel");
    cursor = &s->createNode("Cursor");
    // Hidden at the start, so that a panel seen active later was opened by the manager.
    for (SceneNode* n : {lowPanel, overPanel, cursor}) n->setActive(false);
    cube = &s->createNode("fuelCube");
    SceneNode* tirKonum = point(*s, "TirKonum", {11, 12, 13}, {});
    SceneNode* garage = point(*s, "GaragePoint", {-100, 1, 50}, {0, 90, 0});
    listener = &s->createNode("Camera").add<AudioListener>();
    SceneNode& mn = s->createNode("GameManager");
    source = &mn.add<AudioSource>();
    if (m == Mode::Career) {
      career = &mn.add<GameManagerCreer>();
      manager = career;
      freeDrive = nullptr;
    } else {
      freeDrive = &mn.add<GameManagerFreeDrive>();
      manager = freeDrive;
      career = nullptr;
      // Two points, so 0 and 1 are the valid teleport indices; their rotations differ too, which
      // lets a test tell that the turn is applied along with the position.
      freeDrive->teleportPoints = {point(*s, "T0", {1000, 0, 0}, {0, 0, 0}), point(*s, "T1", {0, 3, 2000}, {0, 180, 0})};
    }
    // The links are set before replaceScene makes this the running scene, so that the manager's
    // start on the first frame finds them.
    manager->targetVehicle = rig;
    manager->fuelCube = cube;
    manager->TırKonum = tirKonum;
    manager->moneyText = {money0, money1};
    manager->totalFuel = fuelText;
    manager->lowFuelPanel = lowPanel;
    manager->overFuelPanel = overPanel;
    manager->TIR = truck;
    manager->Cursor = cursor;
    manager->garagePoint = garage;
    manager->audioListener = listener;
    rt.replaceScene(std::move(s));
  }
  void run(float seconds, float dt = 0.25f) {
    // The small tolerance keeps rounding in the summed steps from adding a frame. With the default
    // step, one second is exactly four frames. The time passed is unscaled: while the time scale
    // is 0, frames still run but game time stands still.
    for (float t = 0; t + 1e-4f < seconds; t += dt) rt.frame(dt);
  }
  // Runs up to the next fuel pass after setting the tank.
  void passWith(float level) {
    // The level is set before the wait, so the pass at the end of the period reads it. Waiting one
    // whole period each time keeps calls in step with the passes, as long as other runs in the
    // test also add up to whole periods.
    rig->fuel = level;
    run(period(mode));
  }
  PrefStore& store() { return rt.store(); }
};

void expectNear(Vec3 got, Vec3 want, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << what << " [" << i << "]";
}

TEST_F(DriveFixture, FirstRunStartsAtFiftyShownAtOnceAndSavedAfterOnePeriod) {
  for (Mode m : {Mode::Career, Mode::FreeDrive}) {
    SCOPED_TRACE(name(m));
    // Removes the first mode's flag and saved fuel, so the second mode gets a true first run as
    // well.
    store().deleteAll();
    enter(m);
    EXPECT_FLOAT_EQ(rig->fuel, 50);  // set when the manager is made, before the first frame
    EXPECT_EQ(store().getInt(m == Mode::Career ? keys::kBaslangicCareer : keys::kBaslangicFree), 1);
    EXPECT_FALSE(store().hasKey(m == Mode::Career ? keys::kBaslangicFree : keys::kBaslangicCareer));
    // Stops one frame before the first pass: 3 frames in career, 19 in free drive. The label is
    // already right by then, 50 * 4 = 200, but nothing is saved; the next quarter second completes
    // the period and writes the fuel.
    run(period(m) - 0.25f);
    // Shown from the first frame: the scene's placeholder would read an empty tank.
    EXPECT_EQ(fuelText->text, "Fuel Quantity: 200 / 400");
    EXPECT_FALSE(store().hasKey(keys::kFuel));
    run(0.25f);
    EXPECT_EQ(fuelText->text, "Fuel Quantity: 200 / 400");
    EXPECT_FLOAT_EQ(store().getFloat(keys::kFuel), 50);
    EXPECT_EQ(manager->fuelCountx, 200);
  }
}

TEST_F(DriveFixture, BothModesShareOneFuelLevel) {
  // Marks both modes as started before, so that entering takes the stored level instead of the
  // first-run 50.
  store().setInt(keys::kBaslangicCareer, 1);
  store().setInt(keys::kBaslangicFree, 1);
  enter(Mode::Career);
  // The text uses whole units, 33 * 4 = 132, while the store keeps 33.7, which is what the other
  // mode then reads.
  passWith(33.7f);
  EXPECT_EQ(fuelText->text, "Fuel Quantity: 132 / 400");  // whole units x 4
  enter(Mode::FreeDrive);
  EXPECT_FLOAT_EQ(rig->fuel, 33.7f);
  passWith(61.2f);
  enter(Mode::Career);
  EXPECT_FLOAT_EQ(rig->fuel, 61.2f);
}

TEST_F(DriveFixture, FuelPassStandsStillWhilePaused) {
  enter(Mode::Career);
  manager->pauseGame(1);
  // Thirty unscaled seconds would hold many passes; none happens, because the pass waits in game
  // time.
  run(30.f);
  EXPECT_FALSE(store().hasKey(keys::kFuel));
  manager->pauseGame(2);
  run(1.f);
  EXPECT_TRUE(store().hasKey(keys::kFuel));
}

TEST_F(DriveFixture, PassShowsMoneyOnTheFirstDisplayOnly) {
  for (Mode m : {Mode::Career, Mode::FreeDrive}) {
    SCOPED_TRACE(name(m));
    store().setInt(keys::kTotalMoney, 1200);
    enter(m);
    // A frame of zero length runs the managers' start without moving the clock towards the next
    // pass. Start fills both displays in free drive but only the first in career.
    rt.frame(0.f);  // start: checkMoney
    EXPECT_EQ(money0->text, "Total Money: $1200");
    EXPECT_EQ(money1->text, m == Mode::FreeDrive ? "Total Money: $1200" : "");
    // Changed behind the manager's back: the pass brings the first display to 900, and the second
    // keeps 1200 in free drive or stays empty in career.
    store().setInt(keys::kTotalMoney, 900);
    run(period(m));
    EXPECT_EQ(money0->text, "Total Money: $900");
    EXPECT_EQ(money1->text, m == Mode::FreeDrive ? "Total Money: $1200" : "");
  }
}

// The limit is strict: 15 gives no warning, 14.9 does. The warning then sets kFuelControl to 1,
// which holds back further ones. Filling to 40 at a pump leaves the key set, so 10 is not warned
// about; the tow resets it to 0.
TEST_F(DriveFixture, LowFuelWarningShowsOnceUntilARefillFromEmpty) {
  for (Mode m : {Mode::Career, Mode::FreeDrive}) {
    SCOPED_TRACE(name(m));
    store().deleteAll();
    enter(m);
    passWith(15.f);
    EXPECT_FALSE(lowPanel->activeSelf());
    passWith(14.9f);
    EXPECT_TRUE(lowPanel->activeSelf());
    EXPECT_EQ(store().getInt(keys::kFuelControl), 1);
    lowPanel->setActive(false);  // the panel's own close button
    passWith(40.f);              // a pump filled it
    passWith(10.f);
    EXPECT_FALSE(lowPanel->activeSelf()) << "latched until a refill from empty";
    passWith(0.f);
    EXPECT_TRUE(overPanel->activeSelf());
    // Also starts game time again, which the empty tank had stopped; without that the next run
    // would reach no pass.
    manager->overFuelButton();
    EXPECT_EQ(store().getInt(keys::kFuelControl), 0);
    run(period(m));  // the towed truck has 10: warned again
    EXPECT_TRUE(lowPanel->activeSelf());
  }
}

TEST_F(DriveFixture, OnlyAnExactlyEmptyTankStopsTheGame) {
  struct Case {
    float level;
    bool stops;
  };
  // A level of 0.01 is zero whole units and still does not stop the game, so the check is made on
  // the exact level and not on the number shown.
  for (Case c : {Case{0.01f, false}, Case{0.f, true}}) {
    SCOPED_TRACE(c.level);
    // The time scale is the runtime's and not the scene's, so each case sets it instead of relying
    // on what the last one left.
    rt.setTimeScale(1.f);
    enter(Mode::Career);
    passWith(c.level);
    EXPECT_EQ(overPanel->activeSelf(), c.stops);
    EXPECT_FLOAT_EQ(rt.timeScale(), c.stops ? 0.f : 1.f);
  }
}

TEST_F(DriveFixture, TowPutsTheTruckAtTheGaragePointWithTenFuelAndResumes) {
  enter(Mode::FreeDrive);
  // The empty tank stops time first, so the later check for 1 shows that the tow itself resumes
  // the game.
  passWith(0.f);
  ASSERT_FLOAT_EQ(rt.timeScale(), 0.f);
  manager->overFuelButton();
  expectNear(truck->transform().position(), {-100, 1, 50}, "position");
  expectNear(truck->transform().eulerAngles(), {0, 90, 0}, "rotation");
  EXPECT_FLOAT_EQ(rig->fuel, 10);
  EXPECT_FLOAT_EQ(rt.timeScale(), 1.f);
  EXPECT_FALSE(overPanel->activeSelf());
}

// Free drive adds 50 to the level in the store, so 20 becomes 70. Career sets the tank to 50
// whatever is stored, which is why 80 also ends at 50.
TEST_F(DriveFixture, AdvertRefillFromEmpty) {
  struct Case {
    Mode mode;
    float stored;
    float tank;
  };
  for (Case c : {Case{Mode::FreeDrive, 0.f, 50.f}, Case{Mode::FreeDrive, 20.f, 70.f}, Case{Mode::Career, 0.f, 50.f},
                 Case{Mode::Career, 80.f, 50.f}}) {
    SCOPED_TRACE(std::string(name(c.mode)) + " stored " + std::to_string(c.stored));
    enter(c.mode);
    passWith(0.f);
    // Written after the pass, because a pass saves the tank to this key and would overwrite the
    // value.
    store().setFloat(keys::kFuel, c.stored);
    store().setInt(keys::kFuelControl, 1);
    manager->overFuelButtonAD();
    EXPECT_FLOAT_EQ(rig->fuel, c.tank);
    EXPECT_EQ(store().getInt(keys::kFuelControl), 0);
    EXPECT_FLOAT_EQ(rt.timeScale(), 1.f);
    EXPECT_FALSE(overPanel->activeSelf());
  }
}

// The sum is capped at 100: 70 + 50 would be 120 and becomes 100, while 30 + 50 stays 80. Free
// drive resumes a paused game after the advert; career leaves it paused.
TEST_F(DriveFixture, AdvertTopUpAddsFiftyUpToAFullTank) {
  struct Case {
    Mode mode;
    float before, after;
    float timeScaleAfter;  // from a paused game
  };
  for (Case c : {Case{Mode::Career, 70.f, 100.f, 0.f}, Case{Mode::Career, 30.f, 80.f, 0.f},
                 Case{Mode::FreeDrive, 70.f, 100.f, 1.f}, Case{Mode::FreeDrive, 30.f, 80.f, 1.f}}) {
    SCOPED_TRACE(std::string(name(c.mode)) + " at " + std::to_string(c.before));
    enter(c.mode);
    rig->fuel = c.before;
    rt.setTimeScale(0.f);
    manager->adForFuel();
    EXPECT_FLOAT_EQ(rig->fuel, c.after);
    EXPECT_FLOAT_EQ(rt.timeScale(), c.timeScaleAfter);
  }
}

TEST_F(DriveFixture, MoneyAdvertGrants) {
  store().setInt(keys::kTotalMoney, 100);
  enter(Mode::FreeDrive);
  // Adds 1500, from 100 to 1600. No frame runs in this test, so the labels can only have been
  // refreshed by the calls themselves.
  manager->AdButton();
  EXPECT_EQ(store().getInt(keys::kTotalMoney), 1600);
  EXPECT_EQ(money0->text, "Total Money: $1600");
  EXPECT_EQ(money1->text, "Total Money: $1600");

  // Career's money advert is RewardAD's; its AdButton only refreshes the display.
  enter(Mode::Career);
  store().setInt(keys::kTotalMoney, 1700);
  manager->AdButton();
  EXPECT_EQ(store().getInt(keys::kTotalMoney), 1700);
  EXPECT_EQ(money0->text, "Total Money: $1700");

  rt.setTimeScale(0.f);  // paused by an egg
  // Adds 2000, from 1700 to 3700, and resumes the game.
  career->adWatchForEasterEgg();
  EXPECT_EQ(store().getInt(keys::kTotalMoney), 3700);
  EXPECT_FLOAT_EQ(rt.timeScale(), 1.f);
}

// The price is 2000 and having exactly that is enough, leaving 0. With 1999 the truck stays and
// nothing is charged.
TEST_F(DriveFixture, TeleportNeedsTwoThousand) {
  struct Case {
    int money;
    bool moves;
    int left;
  };
  for (Case c : {Case{1999, false, 1999}, Case{2000, true, 0}, Case{5000, true, 3000}}) {
    SCOPED_TRACE(c.money);
    store().setInt(keys::kTotalMoney, c.money);
    enter(Mode::FreeDrive);
    freeDrive->teleport(1);
    EXPECT_EQ(store().getInt(keys::kTotalMoney), c.left);
    if (c.moves) {
      expectNear(truck->transform().position(), {0, 3, 2000}, "position");
      expectNear(truck->transform().eulerAngles(), {0, 180, 0}, "rotation");
      EXPECT_EQ(money0->text, "Total Money: $" + std::to_string(c.left));
      EXPECT_EQ(money1->text, money0->text);
    } else {
      expectNear(truck->transform().position(), {5, 0, 5}, "stays");
    }
  }
}

// The money would pay for the trip, so only the index can stop it. The values are the first one
// past the end, a negative one and one far outside; each call must log a single line, charge
// nothing and leave the truck in place.
TEST_F(DriveFixture, TeleportToAPointTheSceneLacksDoesNothingAndLogsOnce) {
  store().setInt(keys::kTotalMoney, 5000);
  enter(Mode::FreeDrive);
  for (int x : {2, -1, 1000}) {
    SCOPED_TRACE(x);
    uint64_t before = rt.log().total();
    freeDrive->teleport(x);
    EXPECT_EQ(rt.log().total(), before + 1);
    EXPECT_EQ(rt.log().lines().back(), "teleport: no teleport point " + std::to_string(x) + " of 2");
    EXPECT_EQ(store().getInt(keys::kTotalMoney), 5000);
    expectNear(truck->transform().position(), {5, 0, 5}, "stays");
  }
}

TEST_F(DriveFixture, PauseAndMuteTakeOnlyTheirKnownValues) {
  enter(Mode::FreeDrive);
  struct Case {
    int arg;
    float timeScale;
  };
  // A half-speed start tells "left alone" apart from both values pauseGame can set. In the list
  // below, 3 follows 1 for the same reason: it must keep the 0 it finds, while 2 and 0 both give
  // normal speed.
  rt.setTimeScale(0.5f);
  manager->pauseGame(3);
  EXPECT_FLOAT_EQ(rt.timeScale(), 0.5f);
  for (Case c : {Case{1, 0.f}, Case{3, 0.f}, Case{2, 1.f}, Case{0, 1.f}}) {
    manager->pauseGame(c.arg);
    EXPECT_FLOAT_EQ(rt.timeScale(), c.timeScale) << "pauseGame(" << c.arg << ")";
  }
  struct Mute {
    int arg;
    bool audible;
  };
  // Zero turns the sound on, and each other value tried turns it off, negative ones included. The
  // zeros in between restore the sound, so that every muting value has something to change.
  for (Mute c : {Mute{1, false}, Mute{0, true}, Mute{-1, false}, Mute{0, true}, Mute{7, false}}) {
    manager->sesAcKapa(c.arg);
    EXPECT_EQ(AudioListener::audible(rt.scene()), c.audible) << "sesAcKapa(" << c.arg << ")";
  }
}

TEST_F(DriveFixture, CareerHintShowsForTenGameSeconds) {
  enter(Mode::Career);
  // Despite its name, this shows the Cursor node first and hides it ten game seconds later: 39
  // frames of a quarter second leave it visible, the 40th hides it.
  career->gorevUyariFalse();
  EXPECT_TRUE(cursor->activeSelf());
  run(9.75f);
  EXPECT_TRUE(cursor->activeSelf());
  run(0.25f);
  EXPECT_FALSE(cursor->activeSelf());
}

TEST_F(DriveFixture, SoundsAndMarkerGoThroughTheManagersOwnNode) {
  enter(Mode::Career);
  // The clips hold no sound data; their paths are enough to tell which one was played.
  manager->buttonSound = {"click.wav", std::make_shared<AudioClip>()};
  manager->endTaskEarnMoney = {"cash.wav", std::make_shared<AudioClip>()};
  // enter() leaves audioSource unset; after the first frame it is the source on the manager's own
  // node. The sound calls have to come after that.
  rt.frame(0.f);
  ASSERT_EQ(manager->audioSource.get(), source);
  manager->buttonClickSound();
  manager->endTaskEarnMoneyClickSound();
  ASSERT_EQ(source->recentOneShots().size(), 2u);
  EXPECT_EQ(source->recentOneShots()[0].clip.path, "click.wav");
  EXPECT_EQ(source->recentOneShots()[1].clip.path, "cash.wav");

  // Moves the fuelCube node to the place of the TırKonum link.
  manager->konumAL();
  expectNear(cube->transform().position(), {11, 12, 13}, "fuelCube");
}

// Looks up each manager type by name in the game's registry, creates an object and searches its
// listed members. Members of the shared base must appear under both types, and each type's own
// must not leak into the other, since callers that go by name see only what is listed.
TEST(DriveManagerTypes, EachTwinDescribesItsOwnOperations) {
  auto rt = makeGameRuntime();
  auto has = [&](const char* type, const char* member) {
    // The lookup result is used unchecked, so both names must be registered by makeGameRuntime.
    auto obj = rt->types().find(type)->create();
    for (auto& m : listMembers(*obj))
      if (m.name == member) return true;
    return false;
  };
  for (const char* t : {"GameManagerCreer", "GameManagerFreeDrive"})
    for (const char* op : {"targetVehicle", "TırKonum", "moneyText", "fuelCountx", "checkMoney", "konumAL",
                           "overFuelButton", "overFuelButtonAD", "adForFuel", "AdButton", "continueEasterEgg",
                           "buttonClickSound", "endTaskEarnMoneyClickSound", "pauseGame", "sesAcKapa"})
      EXPECT_TRUE(has(t, op)) << t << "." << op;
  EXPECT_TRUE(has("GameManagerCreer", "adWatchForEasterEgg"));
  EXPECT_TRUE(has("GameManagerCreer", "gorevUyariFalse"));
  EXPECT_FALSE(has("GameManagerCreer", "teleport"));
  EXPECT_FALSE(has("GameManagerCreer", "teleportPoints"));
  EXPECT_TRUE(has("GameManagerFreeDrive", "teleport"));
  EXPECT_TRUE(has("GameManagerFreeDrive", "teleportPoints"));
  EXPECT_FALSE(has("GameManagerFreeDrive", "adWatchForEasterEgg"));
  EXPECT_FALSE(has("GameManagerFreeDrive", "gorevUyariFalse"));
}

}  // namespace
}  // namespace truck
