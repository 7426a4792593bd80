// Trigger volumes: who is told of what and when, as bodies, colliders and
// triggers move, change, leave and arrive.
#include <gtest/gtest.h>

#include <algorithm>

#include "physics_fixture.h"

namespace truck {
namespace {

using testing::PhysicsFixture;
using V = std::vector<std::string>;

// Drives trigger volumes through scripted moves and compares the calls that scripts receive,
// including their order within a step. The usual course is to build nodes, call begin to hand the
// scene to the runtime, move or change something, step, and compare take() with the expected
// lines. Since take() empties the journal, each comparison covers only the steps since the last
// one. Scripts with counters stand in where a test needs the collider itself, or must act from
// inside a call. Boxes are centred on their nodes, so a size of 4 reaches 2 to each side.
struct Triggers : PhysicsFixture {
  SceneNode* zone = nullptr;
  SceneNode* truck = nullptr;

  // A static 4x4x4 trigger at the origin and a kinematic 1x1x1 body at x=10,
  // each with a journal.
  void zoneAndTruck() {
    zone = &node("Zone");
    box(*zone, Vec3(4.f), true);
    listen(*zone, "zone");
    truck = &node("Truck", Vec3(10, 0, 0));
    body(*truck);
    box(*truck);
    listen(*truck, "truck");
  }
};

TEST_F(Triggers, BodyMovedInAndOutReportsEnterStayEachStepAndExit) {
  zoneAndTruck();
  begin();
  step(2);
  // The truck's box spans x = 9.5 to 10.5 and the zone ends at x = 2, so these steps must be
  // silent.
  EXPECT_TRUE(take().empty());

  truck->transform().setPosition(Vec3(0, 0, 0));
  step();
  // The entering step also sends the first stay, after both sides have had their enter.
  EXPECT_EQ(take(), (V{"zone enter Truck", "truck enter Zone", "zone stay Truck", "truck stay Zone"}));
  step();
  EXPECT_EQ(take(), (V{"zone stay Truck", "truck stay Zone"}));

  truck->transform().setPosition(Vec3(10, 0, 0));
  step();
  // The step that finds the pair apart sends the exit and no stay.
  EXPECT_EQ(take(), (V{"zone exit Truck", "truck exit Zone"}));
  step();
  EXPECT_TRUE(take().empty());
}

TEST_F(Triggers, StaysGoOnToTheScriptsThatHandleThemBesideOnesThatDoNot) {
  struct EnterOnly : GameScript {
    int enters = 0;
    void onTriggerEnter(Collider&) override { ++enters; }
  };
  struct StayOnly : GameScript {
    int stays = 0;
    void onTriggerStay(Collider&) override { ++stays; }
  };
  zoneAndTruck();
  auto& enterOnly = zone->add<EnterOnly>();
  auto& stayOnly = zone->add<StayOnly>();
  truck->transform().setPosition(Vec3(0.f));
  begin();
  step(5);
  EXPECT_EQ(enterOnly.enters, 1);
  // Five stays for five steps, because the step that sends the enter counts too. A script without
  // a stay handler on the same node must not cut them short.
  EXPECT_EQ(stayOnly.stays, 5);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "zone stay Truck"), 5);
}

TEST_F(Triggers, StayIsReportedOncePerPhysicsStepNotPerFrame) {
  zoneAndTruck();
  truck->transform().setPosition(Vec3(0.f));
  begin();
  step();
  take();
  rt.frame(3 * kStep);  // three fixed steps in one frame
  // Three steps with one stay line from each side make 6; the enter lines were already dropped by
  // the take() above.
  EXPECT_EQ(take().size(), 6u);
  rt.frame(kStep / 2);  // none
  EXPECT_TRUE(take().empty());
}

TEST_F(Triggers, NothingIsReportedWhileTimeStandsStill) {
  zoneAndTruck();
  begin();
  rt.setTimeScale(0);
  // Moved while no fixed step runs: the overlap has to wait and then show up as an enter once time
  // goes on, not be lost.
  truck->transform().setPosition(Vec3(0.f));
  step(5);
  EXPECT_TRUE(take().empty());
  rt.setTimeScale(1);
  step();
  EXPECT_EQ(take().front(), "zone enter Truck");
}

TEST_F(Triggers, ScriptsOnTheCollidersNodeAndOnItsBodysNodeAreTold) {
  zone = &node("Zone");
  box(*zone, Vec3(4.f), true);
  listen(*zone, "zone");
  truck = &node("Truck", Vec3(10, 0, 0));
  body(*truck);
  listen(*truck, "truck");
  // Placed at the truck's origin, so the chassis box follows the body while belonging to a
  // different node.
  SceneNode& chassis = node("Chassis", Vec3(0.f), truck);
  chassis.setTag("Chassis");
  box(chassis);
  listen(chassis, "chassis");
  begin();
  truck->transform().setPosition(Vec3(0.f));
  step();
  // Each side is told of the other collider; the trigger learns of the
  // chassis collider, whose node carries the tag.
  V got = take();
  V want = {"zone enter Chassis", "chassis enter Zone", "truck enter Zone",
            "zone stay Chassis", "chassis stay Zone", "truck stay Zone"};
  // The order matters as well: within each kind of call the collider's own node is told before its
  // body's node, and the enters for all scripts come before the stays.
  EXPECT_EQ(got, want);
}

TEST_F(Triggers, TheOtherColliderIsPassed) {
  zoneAndTruck();
  struct Check : GameScript {
    Collider* seen = nullptr;
    // Keeps the address, so the checks below can compare it with the exact component on the other
    // node, not merely with its name.
    void onTriggerEnter(Collider& c) override { seen = &c; }
  };
  auto& onZone = zone->add<Check>();
  auto& onTruck = truck->add<Check>();
  begin();
  truck->transform().setPosition(Vec3(0.f));
  step();
  EXPECT_EQ(onZone.seen, truck->get<BoxCollider>());
  EXPECT_EQ(onTruck.seen, zone->get<BoxCollider>());
  EXPECT_EQ(onZone.seen->attachedBody(), truck->get<RigidBody>());
  // The zone has no body above it, so its collider answers null; scripts must expect that from
  // static triggers.
  EXPECT_EQ(onTruck.seen->attachedBody(), nullptr);
}

TEST_F(Triggers, EveryColliderOfABodyCountsOnItsOwn) {
  zone = &node("Park");
  box(*zone, Vec3(10.f), true);
  struct Counter : GameScript {
    int inside = 0;
    // The comparison adds 1 or 0, so only colliders whose own node carries the tag are counted;
    // the trailer node itself has no tag here.
    void onTriggerEnter(Collider& c) override { inside += c.node().compareTag("Trailer"); }
    void onTriggerExit(Collider& c) override { inside -= c.node().compareTag("Trailer"); }
  };
  auto& park = zone->add<Counter>();
  SceneNode& trailer = node("Trailer", Vec3(20, 0, 0));
  body(trailer);
  // The body's only colliders are these two boxes, on child nodes 4 apart, so one can be inside
  // the zone while the other is out.
  for (float z : {-2.f, 2.f}) {
    SceneNode& m = node("Marker", Vec3(0, 0, z), &trailer);
    m.setTag("Trailer");
    box(m, Vec3(0.5f));
  }
  begin();
  trailer.transform().setPosition(Vec3(0, 0, 5));  // one marker inside: z = 3 and z = 7
  step();
  // The zone reaches z = 5. The marker at z = 3 spans 2.75 to 3.25 and is in; the one at z = 7
  // starts at 6.75 and is out.
  EXPECT_EQ(park.inside, 1);
  trailer.transform().setPosition(Vec3(0.f));
  step();
  // The markers are now at z = -2 and z = 2. The one already inside must not enter again, or the
  // count would be 3.
  EXPECT_EQ(park.inside, 2);
  trailer.transform().setPosition(Vec3(20, 0, 0));
  step();
  EXPECT_EQ(park.inside, 0);
}

TEST_F(Triggers, TwoCollidersWithoutABodyNeverReport) {
  zone = &node("Zone");
  box(*zone, Vec3(4.f), true);
  listen(*zone, "zone");
  SceneNode& rock = node("Rock");
  box(rock);
  listen(rock, "rock");
  SceneNode& other = node("OtherZone", Vec3(1, 0, 0));
  box(other, Vec3(2.f), true);
  listen(other, "other");
  // All three boxes overlap: the rock lies within the first zone, and the second zone spans x = 0
  // to 2. What keeps them silent is that no side has a body.
  begin();
  step(3);
  EXPECT_TRUE(take().empty());
}

TEST_F(Triggers, ATriggerOnABodyMeetsStaticSceneryButNotItsOwnBody) {
  SceneNode& trailer = node("Trailer", Vec3(10, 0, 0));
  body(trailer);
  box(trailer, Vec3(2.f));
  SceneNode& hitch = node("Hitch", Vec3(0, 0, 1), &trailer);
  box(hitch, Vec3(1.f), true);
  listen(hitch, "hitch");
  SceneNode& wall = node("Wall");
  box(wall, Vec3(1.f));
  begin();
  step();
  EXPECT_TRUE(take().empty());  // the trailer's own box overlaps the hitch
  // This puts the hitch at the origin, right on the wall. The wall has no body, but the trigger's
  // own body is enough to make the pair count.
  trailer.transform().setPosition(Vec3(0, 0, -1));
  step();
  EXPECT_EQ(take(), (V{"hitch enter Wall", "hitch stay Wall"}));
}

TEST_F(Triggers, TwoTriggersOfDifferentBodiesAreOnePairBothTold) {
  SceneNode& a = node("A");
  body(a);
  box(a, Vec3(2.f), true);
  listen(a, "a");
  SceneNode& b = node("B", Vec3(10, 0, 0));
  body(b);
  box(b, Vec3(2.f), true);
  listen(b, "b");
  begin();
  b.transform().setPosition(Vec3(1, 0, 0));
  step();
  // One enter and one stay for each side: the pair must not be found twice just because both
  // colliders are triggers.
  EXPECT_EQ(take(), (V{"a enter B", "b enter A", "a stay B", "b stay A"}));
}

TEST_F(Triggers, ADynamicBodyFallingIntoATriggerEntersIt) {
  zone = &node("Zone");
  box(*zone, Vec3(4.f), true);
  listen(*zone, "zone");
  SceneNode& crate = node("Crate", Vec3(0, 5, 0));
  // Not kinematic, so the helper also switches gravity on; the crate falls without any further
  // push.
  body(crate, false, 10.f);
  box(crate);
  begin();
  int enteredAt = -1;
  // Stops at the first enter, and the limit of 100 steps (2 s) keeps a missing enter from looping
  // forever.
  for (int i = 1; i <= 100 && enteredAt < 0; ++i) {
    step();
    for (auto& line : take())
      if (line == "zone enter Crate") enteredAt = i;
  }
  ASSERT_GT(enteredAt, 0);
  // Its bottom reached the zone's top, y = 2: a fall of 2.5 takes about 0.71 s.
  EXPECT_NEAR(enteredAt * kStep, 0.71f, 0.05f);
  // The crate's half height is 0.5, so a centre at 2.5 or lower means its bottom has really
  // reached the zone's top. This catches an enter sent too early.
  EXPECT_LE(crate.transform().position().y, 2.5f + 1e-3f);
}

// Bounding boxes would meet well before the shapes do; only touching counts.
TEST_F(Triggers, OnlyRealOverlapCounts) {
  struct Case {
    const char* what;
    Vec3 position;
    Vec3 euler;
    bool inside;
  };
  // The half sizes add up to 2.5, so 2.52 leaves a gap and 2.49 overlaps by 0.01. Turned by 45
  // degrees the truck reaches 0.707 along x, so at 2.6 its bounds start at 1.893, inside the
  // zone's 2. At (2.6, 2.6) a flat side faces the zone's corner, which is 0.849 from the truck's
  // centre against a half size of 0.5, so they stay apart.
  const Case cases[] = {
      {"a hair apart", Vec3(2.52f, 0, 0), Vec3(0.f), false},
      {"just touching", Vec3(2.49f, 0, 0), Vec3(0.f), true},
      {"corner turned towards a corner, bounds meet", Vec3(2.6f, 2.6f, 0), Vec3(0, 0, 45), false},
      {"corner turned into a face", Vec3(2.6f, 0, 0), Vec3(0, 0, 45), true},
  };
  zone = &node("Zone");
  box(*zone, Vec3(4.f), true);
  listen(*zone, "zone");
  truck = &node("Truck", Vec3(50, 0, 0));
  body(*truck);
  box(*truck);
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from outside. Without this, a truck left inside by one case would only send
    // stays in the next, and its enter would never come.
    truck->transform().setPosition(Vec3(50, 0, 0));
    step();
    take();
    truck->transform().setPositionAndRotation(c.position, quatFromEuler(c.euler));
    step();
    V got = take();
    EXPECT_EQ(!got.empty() && got.front() == "zone enter Truck", c.inside);
  }
}

TEST_F(Triggers, ATriggerMovedAwayReportsItsExitAtTheNextStep) {
  zoneAndTruck();
  truck->transform().setPosition(Vec3(0.f));
  begin();
  step();
  take();
  // Only the trigger moves, and it has no body; the change must be noticed from its transform
  // alone.
  zone->transform().setPosition(Vec3(0, 50, 0));
  step();
  EXPECT_EQ(take(), (V{"zone exit Truck", "truck exit Zone"}));
}

TEST_F(Triggers, ATriggerMovedOntoAStillBodyReportsItsEnterAtTheNextStep) {
  // The career's job point jumps onto the parked truck after a delivery.
  zoneAndTruck();
  zone->transform().setPosition(Vec3(0, 50, 0));
  begin();
  step(3);
  EXPECT_TRUE(take().empty());
  // The truck has not moved since the scene began, so the pair has to be found from the zone's
  // side.
  zone->transform().setPosition(Vec3(10, 0, 0));
  step();
  EXPECT_EQ(take(), (V{"zone enter Truck", "truck enter Zone", "zone stay Truck", "truck stay Zone"}));
}

TEST_F(Triggers, ReparentingIsSeenAtTheNextStep) {
  zoneAndTruck();
  SceneNode& inside = node("Inside", Vec3(0.f));
  begin();
  step();
  // The new parent sits at the origin, so the same local place is also the same world place.
  truck->setParent(&inside, false);  // keeps its local (10, 0, 0): still outside
  step();
  EXPECT_TRUE(take().empty());
  truck->transform().setLocalPosition(Vec3(0.f));
  step();
  EXPECT_EQ(take().front(), "zone enter Truck");
  // The truck's own local position is not written here; the step must notice a move that comes
  // from further up the tree.
  inside.transform().setPosition(Vec3(0, -50, 0));  // the parent moves the body away
  step();
  EXPECT_EQ(take(), (V{"zone exit Truck", "truck exit Zone"}));
}

TEST_F(Triggers, AColliderCreatedInsideEntersAtTheNextStep) {
  zoneAndTruck();
  begin();
  step();
  // Built in a scene that is already running, and inside the zone from the start, so there is no
  // move to announce it.
  SceneNode& late = node("Late", Vec3(1, 0, 0));
  body(late);
  box(late);
  listen(late, "late");
  EXPECT_TRUE(take().empty());
  step();
  EXPECT_EQ(take(), (V{"zone enter Late", "late enter Zone", "zone stay Late", "late stay Zone"}));
}

TEST_F(Triggers, ExitsComeBeforeEntersInAStep) {
  zone = &node("A");
  box(*zone, Vec3(4.f), true);
  listen(*zone, "a");
  SceneNode& b = node("B", Vec3(10, 0, 0));
  box(b, Vec3(4.f), true);
  listen(b, "b");
  truck = &node("Truck");
  body(*truck);
  box(*truck);
  begin();
  step();
  take();
  truck->transform().setPosition(Vec3(10, 0, 0));
  step();
  // One jump leaves A and reaches B in the same step. The truck has no journal here, so only the
  // zones' lines appear.
  EXPECT_EQ(take(), (V{"a exit Truck", "b enter Truck", "b stay Truck"}));
}

// Every way a collider can leave: no exit is sent, and nothing after.
TEST_F(Triggers, LeavingSendsNoExitAndNothingLater) {
  struct Case {
    const char* what;
    void (*leave)(Scene&, SceneNode& truck);
  };
  // The cases take effect by different routes, at once through a setter or through the scene's
  // destroy, and must look the same to the zone's script.
  const Case cases[] = {
      {"collider disabled", [](Scene&, SceneNode& t) { t.get<BoxCollider>()->setEnabled(false); }},
      {"node deactivated", [](Scene&, SceneNode& t) { t.setActive(false); }},
      {"collider destroyed", [](Scene& s, SceneNode& t) { s.destroy(*t.get<BoxCollider>()); }},
      {"node destroyed", [](Scene& s, SceneNode& t) { s.destroy(t); }},
      {"parent deactivated", [](Scene&, SceneNode& t) { t.parent()->setActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh runtime and scene for each case, since some of the ways of leaving destroy the truck
    // for good.
    Runtime local;
    std::vector<std::string> log;
    auto s = std::make_unique<Scene>(local, "Leaving");
    Scene& sc = *s;
    SceneNode& z = sc.createNode("Zone");
    z.add<BoxCollider>().setIsTrigger(true);
    z.get<BoxCollider>()->setSize(Vec3(4.f));
    z.add<testing::TriggerJournal>(&log, "zone");
    SceneNode& holder = sc.createNode("Holder");
    SceneNode& t = sc.createNode("Truck", &holder);
    t.add<RigidBody>().setIsKinematic(true);
    t.add<BoxCollider>();
    local.replaceScene(std::move(s));
    local.frame(kStep);
    // Proves that the pair was live before the truck leaves; otherwise the silence checked below
    // would prove nothing.
    ASSERT_FALSE(log.empty());
    log.clear();
    c.leave(sc, t);
    local.frames(3, kStep);
    EXPECT_TRUE(log.empty()) << log.front();
  }
}

TEST_F(Triggers, AReenabledColliderInsideEntersAgain) {
  zoneAndTruck();
  truck->transform().setPosition(Vec3(0.f));
  begin();
  step();
  take();
  auto* c = truck->get<BoxCollider>();
  c->setEnabled(false);
  step();
  EXPECT_TRUE(take().empty());
  // Disabling dropped the pair without an exit, so coming back has to count as a new enter and not
  // as a further stay.
  c->setEnabled(true);
  step();
  EXPECT_EQ(take().front(), "zone enter Truck");
}

TEST_F(Triggers, APieceDestroyedOnEnterGetsNoFurtherCalls) {
  zone = &node("Zone");
  box(*zone, Vec3(4.f), true);
  struct DropZone : GameScript {
    int counted = 0, stays = 0;
    void onTriggerEnter(Collider& c) override {
      ++counted;
      // The node is not gone at once, so later calls for this piece, in this step and the next,
      // have to be held back by the physics itself.
      scene().destroy(c.node());
    }
    void onTriggerStay(Collider&) override { ++stays; }
  };
  auto& drop = zone->add<DropZone>();
  // Two zones the piece enters at once: only one may count it.
  SceneNode& second = node("Second");
  box(second, Vec3(4.f), true);
  auto& drop2 = second.add<DropZone>();
  SceneNode& piece = node("Piece", Vec3(10, 0, 0));
  piece.setTag("kargo");
  body(piece);
  box(piece);
  begin();
  piece.transform().setPosition(Vec3(0.f));
  rt.frame(2 * kStep);  // two steps before the destruction takes effect
  // The sum is tested because the rule is that one zone counts the piece, not which of the two it
  // is.
  EXPECT_EQ(drop.counted + drop2.counted, 1);
  EXPECT_EQ(drop.stays + drop2.stays, 0);
  EXPECT_EQ(scene->findNode("/Piece"), nullptr);
}

TEST_F(Triggers, RemovingItsOwnTriggerStopsAMarker) {
  zone = &node("Marker");
  box(*zone, Vec3(4.f), true);
  struct Marker : GameScript {
    int entered = 0, exited = 0;
    void onTriggerEnter(Collider&) override {
      ++entered;
      // Destroys only the trigger; the node and this script live on and could still receive calls
      // if the pair were kept.
      scene().destroy(*node().get<BoxCollider>());
    }
    void onTriggerExit(Collider&) override { ++exited; }
  };
  auto& marker = zone->add<Marker>();
  std::vector<SceneNode*> pieces;
  // The pieces wait at x = 10, 13 and 16, clear of the zone and of each other.
  for (int i = 0; i < 3; ++i) {
    SceneNode& p = node("Cargo", Vec3(10.f + 3 * i, 0, 0));
    body(p);
    box(p);
    pieces.push_back(&p);
  }
  begin();
  for (SceneNode* p : pieces) {
    p->transform().setPosition(Vec3(0.f));
    step();
    p->transform().setPosition(Vec3(0, 20, 0));
    step();
  }
  EXPECT_EQ(marker.entered, 1);
  // The first piece leaves after the trigger is gone, so even the pair that did enter sends no
  // exit.
  EXPECT_EQ(marker.exited, 0);
}

TEST_F(Triggers, ABodyAddedAboveAStaticColliderMakesItReport) {
  zone = &node("Zone");
  box(*zone, Vec3(4.f), true);
  listen(*zone, "zone");
  SceneNode& crate = node("Crate");
  box(crate);
  begin();
  step();
  EXPECT_TRUE(take().empty());  // static on static
  // The collider existed before the body and was not touched; it must be taken over by the body
  // and start to count.
  body(crate);
  step();
  EXPECT_EQ(take().front(), "zone enter Crate");
  crate.get<RigidBody>()->setEnabled(false);  // static again: the pair no longer counts
  step();
  // Unlike a disabled collider, a disabled body leaves its collider in the world, so the end of
  // the pair is told as an exit.
  EXPECT_EQ(take(), (V{"zone exit Crate"}));
}

TEST_F(Triggers, RestingBodiesKeepStayingWhenAsleep) {
  SceneNode& ground = node("Ground", Vec3(0, -0.5f, 0));
  box(ground, Vec3(20, 1, 20));
  // The zone spans y = -2 to 4, so it also overlaps the ground. Neither has a body, so that pair
  // adds nothing to the stays.
  zone = &node("Zone", Vec3(0, 1, 0));
  box(*zone, Vec3(6.f), true);
  int stays = 0;
  struct Count : GameScript {
    int* n;
    void onTriggerStay(Collider&) override { ++*n; }
  };
  zone->add<Count>().n = &stays;
  SceneNode& crate = node("Crate", Vec3(0, 0.5f, 0));
  auto& rb = body(crate, false, 5.f);
  box(crate);
  begin();
  step(200);
  // Makes sure the crate really is asleep, since the count below is only of interest for a body
  // that the simulation no longer moves.
  EXPECT_TRUE(rb.isSleeping());
  stays = 0;
  step(10);
  // Exactly one stay for each step, from the crate alone.
  EXPECT_EQ(stays, 10);
}

TEST_F(Triggers, ColliderSizeWrittenAtRunTimeIsSeenAtTheNextStep) {
  zoneAndTruck();
  truck->transform().setPosition(Vec3(4, 0, 0));
  begin();
  step();
  EXPECT_TRUE(take().empty());
  // The box grows from x = 3.5 to 4.5 into x = 1.5 to 6.5 and so passes the zone's face at 2
  // without its node moving.
  truck->get<BoxCollider>()->setSize(Vec3(5.f));
  step();
  EXPECT_EQ(take().front(), "zone enter Truck");
}

TEST_F(Triggers, SpheresMeetBoxesAndSpheres) {
  zone = &node("Zone");
  auto& s = zone->add<SphereCollider>();
  s.setRadius(2.f);
  s.setIsTrigger(true);
  listen(*zone, "zone");
  truck = &node("Ball", Vec3(10, 0, 0));
  body(*truck);
  truck->add<SphereCollider>().setRadius(0.5f);
  begin();
  // The radii add up to 2.5, so centres 2.6 apart miss each other and centres 2.4 apart, tried
  // next, overlap.
  truck->transform().setPosition(Vec3(2.6f, 0, 0));
  step();
  EXPECT_TRUE(take().empty());
  truck->transform().setPosition(Vec3(2.4f, 0, 0));
  step();
  EXPECT_EQ(take().front(), "zone enter Ball");
}

TEST_F(Triggers, ATriggerTurnedSolidAtRunTimeStopsReporting) {
  zoneAndTruck();
  truck->transform().setPosition(Vec3(0.f));
  begin();
  step();
  take();
  zone->get<BoxCollider>()->setIsTrigger(false);
  step();
  // No exit comes when the trigger turns solid. The pair is forgotten, which is why turning it
  // back gives an enter.
  EXPECT_TRUE(take().empty());
  zone->get<BoxCollider>()->setIsTrigger(true);
  step();
  EXPECT_EQ(take().front(), "zone enter Truck");
}

TEST_F(Triggers, SurvivingNodesReportInTheNextScene) {
  zoneAndTruck();
  begin();
  step();
  // The truck goes over to the next scene with its body, collider and journal, so the same pointer
  // is used after the switch.
  scene->keepAcrossLoads(*truck);
  auto next = std::make_unique<Scene>(rt, "Next");
  Scene& n = *next;
  SceneNode& z = n.createNode("Zone2");
  z.add<BoxCollider>().setIsTrigger(true);
  z.get<BoxCollider>()->setSize(Vec3(4.f));
  z.add<testing::TriggerJournal>(&journal, "zone2");
  rt.replaceScene(std::move(next));
  // The fixture must follow to the new scene, as its helpers work through this pointer.
  scene = &n;
  take();
  truck->transform().setPosition(Vec3(0.f));
  step();
  EXPECT_EQ(take(), (V{"zone2 enter Truck", "truck enter Zone2", "zone2 stay Truck", "truck stay Zone2"}));
  // The new scene's world holds the kept truck's body and nothing else; the new zone has none.
  EXPECT_EQ(n.findSystem<PhysicsWorld>()->bodyCount(), 1u);
}

}  // namespace
}  // namespace truck
