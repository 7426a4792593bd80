// The scene's lifecycle, frame loop, routines and destruction, on scenes
// built in code.
#include <gtest/gtest.h>

#include "platform/scene/runtime.h"

namespace truck {
namespace {

// Records every call it receives into a shared journal.
class Recorder : public GameScript {
 public:
  // The journal is borrowed, not owned, and several recorders may share one, which is how a test
  // sees the order of calls between scripts. It must outlive them, since onDestroy still writes to
  // it.
  Recorder(std::vector<std::string>* j, std::string i) : journal(j), id(std::move(i)) {}
  std::vector<std::string>* journal;
  std::string id;
  // Entries have the form id.call, for example "a.awake", and the expected lists in the tests
  // match them literally.
  void put(const char* what) { journal->push_back(id + "." + what); }
  void awake() override { put("awake"); }
  void onEnable() override { put("onEnable"); }
  void start() override { put("start"); }
  void update() override { put("update"); }
  void lateUpdate() override { put("lateUpdate"); }
  void fixedUpdate() override { put("fixedUpdate"); }
  void onDisable() override { put("onDisable"); }
  void onDestroy() override { put("onDestroy"); }
};

// Lets a test fill a scene before the runtime takes it over. Members are destroyed in reverse
// order, so pending goes before rt, and a scene that was never begun does not outlive its runtime.
struct Fixture : ::testing::Test {
  std::vector<std::string> journal;  // outlives the runtime, which still reports
  Runtime rt;
  // A plain view of the first scene. It stays usable after begin, because moving the unique_ptr
  // hands over ownership without moving the scene itself; after a replacement the tests go through
  // rt.scene() instead.
  Scene* scene = nullptr;

  Fixture() {
    auto s = std::make_unique<Scene>(rt, "Test");
    scene = s.get();
    pending = std::move(s);
  }
  Recorder& recorder(SceneNode& n, std::string id) {
    return n.add<Recorder>(&journal, std::move(id));
  }
  // Gives the prepared scene to the runtime and leaves pending empty, so it can be used once per
  // test.
  void begin() { rt.replaceScene(std::move(pending)); }
  std::unique_ptr<Scene> pending;
};

using Lifecycle = Fixture;

// A running scene of one node holding one T.
template <class T>
T& oneScriptScene(Runtime& rt) {
  // The script reference remains good after the scene is handed over, since only the owning
  // pointer moves.
  auto s = std::make_unique<Scene>(rt, "T");
  T& script = s->createNode("N").add<T>();
  rt.replaceScene(std::move(s));
  return script;
}

// Each node gets awake and onEnable as a pair before the next node's, but start, fixedUpdate,
// update and lateUpdate each go through all nodes before the next phase begins.
TEST_F(Lifecycle, CallsFollowSceneOrderAndPhases) {
  SceneNode& a = scene->createNode("A");
  SceneNode& b = scene->createNode("B", &a);
  recorder(a, "a");
  recorder(b, "b");
  // With the step pinned to the frame's own 0.02 s, exactly one fixedUpdate per script falls in
  // the frame.
  rt.setFixedStepOverride(0.02f);
  begin();
  rt.frame(0.02f);
  std::vector<std::string> want = {"a.awake", "a.onEnable", "b.awake", "b.onEnable", "a.start", "b.start",
                                   "a.fixedUpdate", "b.fixedUpdate", "a.update", "b.update", "a.lateUpdate",
                                   "b.lateUpdate"};
  EXPECT_EQ(journal, want);
}

// Frames of 0.001 s are far shorter than a fixed step, so no fixedUpdate appears in the journal
// here or in the tests below that use the same length.
TEST_F(Lifecycle, InactiveNodeAwakesOnFirstActivationOnly) {
  SceneNode& a = scene->createNode("A");
  a.setActive(false);
  recorder(a, "a");
  begin();
  rt.frame(0.001f);
  EXPECT_TRUE(journal.empty());
  a.setActive(true);
  rt.frame(0.001f);
  // No frame runs after these two calls, so the journal shows that onDisable and onEnable are
  // delivered inside setActive, and that neither awake nor start is repeated.
  a.setActive(false);
  a.setActive(true);
  std::vector<std::string> want = {"a.awake", "a.onEnable", "a.start", "a.update", "a.lateUpdate",
                                   "a.onDisable", "a.onEnable"};
  EXPECT_EQ(journal, want);
}

// Unlike an inactive node, a disabled component on an active node still awakes; only onEnable,
// start and the frame calls wait until it is enabled.
TEST_F(Lifecycle, DisabledComponentGetsNoFrameCallsAndStartsWhenEnabled) {
  SceneNode& a = scene->createNode("A");
  auto& r = recorder(a, "a");
  r.setEnabled(false);
  begin();
  rt.frame(0.001f);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.awake"}));
  r.setEnabled(true);
  rt.frame(0.001f);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.awake", "a.onEnable", "a.start", "a.update", "a.lateUpdate"}));
}

// awake and onEnable happen inside add because the scene is already running, while start is held
// back until the next frame, just ahead of update.
TEST_F(Lifecycle, ComponentAddedAtRunTimeAwakesAtOnceAndStartsBeforeItsFirstUpdate) {
  SceneNode& a = scene->createNode("A");
  begin();
  rt.frame(0.001f);
  recorder(a, "late");
  EXPECT_EQ(journal, (std::vector<std::string>{"late.awake", "late.onEnable"}));
  rt.frame(0.001f);
  EXPECT_EQ(journal.at(2), "late.start");
  EXPECT_EQ(journal.at(3), "late.update");
}

// Only the parent is destroyed, yet the recorder sits on the child, so the test also covers
// descendants. The destroyed script still gets its update and lateUpdate in the next frame, then
// onDisable and onDestroy, after which both links test false.
TEST_F(Lifecycle, DestructionTakesEffectAtFrameEndAndLinksGoEmpty) {
  SceneNode& a = scene->createNode("A");
  SceneNode& child = scene->createNode("Child", &a);
  auto& r = recorder(child, "c");
  begin();
  Link<SceneNode> toChild(&child);
  Link<Recorder> toScript(&r);
  rt.frame(0.001f);
  journal.clear();
  rt.scene().destroy(a);
  EXPECT_TRUE(toChild);  // still there until the frame ends
  rt.frame(0.001f);
  EXPECT_FALSE(toChild);
  EXPECT_FALSE(toScript);
  EXPECT_EQ(journal, (std::vector<std::string>{"c.update", "c.lateUpdate", "c.onDisable", "c.onDestroy"}));
  EXPECT_EQ(rt.scene().findNode("/A"), nullptr);
}

// Expects the old components to be ended within replaceScene itself, with no frame in between.
TEST_F(Lifecycle, ReplacingTheSceneEndsItsComponents) {
  recorder(scene->createNode("A"), "a");
  begin();
  rt.frame(0.001f);
  journal.clear();
  rt.replaceScene(std::make_unique<Scene>(rt, "Next"));
  EXPECT_EQ(journal, (std::vector<std::string>{"a.onDisable", "a.onDestroy"}));
  EXPECT_EQ(rt.scene().name(), "Next");
}

// The survivor must get no second awake or start and no onDisable. It also has to be the same
// object at the same address, with its scene() now giving the new scene.
TEST_F(Lifecycle, SurvivorKeepsItsStateAcrossSceneReplacement) {
  SceneNode& keep = scene->createNode("Keep");
  auto& r = recorder(keep, "k");
  begin();
  rt.scene().keepAcrossLoads(keep);
  rt.frame(0.001f);
  journal.clear();
  rt.replaceScene(std::make_unique<Scene>(rt, "Next"));
  rt.frame(0.001f);
  EXPECT_EQ(journal, (std::vector<std::string>{"k.update", "k.lateUpdate"}));
  EXPECT_EQ(rt.scene().findNode("/Keep"), &keep);
  EXPECT_EQ(&r.scene(), &rt.scene());
}

// ---- frame loop and time ----

class Counter : public GameScript {
 public:
  int fixed = 0;
  void fixedUpdate() override { ++fixed; }
};

// Each expected count is scaled time divided by 0.02 s: 60 frames of 1/60 s make 1 s and so 50
// steps, and 10 frames of 0.05 s make 0.5 s and so 25. The totals land exactly on a step boundary,
// so a loop that lost a step to rounding would be one short.
TEST(FrameLoop, FixedStepsFollowScaledTime) {
  struct Case {
    float scale, dt;
    int frames, steps;
  } cases[] = {{1.f, 0.02f, 50, 50}, {1.f, 1.f / 60, 60, 50}, {0.f, 0.02f, 50, 0}, {0.5f, 0.02f, 100, 50},
               {1.f, 0.05f, 10, 25}};
  for (auto c : cases) {
    // A new runtime for each case keeps time, scale and leftover step time from leaking into the
    // next.
    Runtime rt;
    auto& counter = oneScriptScene<Counter>(rt);
    rt.setTimeScale(c.scale);
    rt.frames(c.frames, c.dt);
    EXPECT_EQ(counter.fixed, c.steps) << "scale " << c.scale << " dt " << c.dt;
    EXPECT_NEAR(rt.time(), c.scale * c.dt * c.frames, 1e-4);
  }
}

// The 5 s frame is cut to 1/3 s, which holds 16 whole steps of 0.02 s with about 0.013 s to spare.
// A negative scale reads back as 0, so the ten later frames add no step.
TEST(FrameLoop, AStallCountsAsAThirdOfASecondAndANegativeScaleAsZero) {
  Runtime rt;
  auto& counter = oneScriptScene<Counter>(rt);
  rt.frame(5.f);
  EXPECT_NEAR(rt.time(), 1.f / 3.f, 1e-6);
  EXPECT_EQ(counter.fixed, 16);  // 1/3 s of 0.02 s steps
  rt.setTimeScale(-1.f);
  EXPECT_EQ(rt.timeScale(), 0.f);
  rt.frames(10, 0.02f);
  EXPECT_EQ(counter.fixed, 16);
}

// ---- routines ----

class Waiter : public GameScript {
 public:
  // Holds "begin" once a tick routine has been started, whereas steps goes up only after a wait
  // has ended. Together they tell starting from resuming.
  std::vector<std::string> log;
  int steps = 0;
  // Static, with the script passed as a parameter that the coroutine keeps in its own frame. The
  // loop has no exit, so it ends only when the routine is stopped or its owner goes away.
  static TimedRoutine tick(Waiter* self, float seconds) {
    self->log.push_back("begin");
    for (;;) {
      co_await WaitSeconds{seconds};
      ++self->steps;
    }
  }
  static TimedRoutine frames(Waiter* self) {
    for (;;) {
      co_await NextFrame{};
      ++self->steps;
    }
  }
};

// The scene is already running when a test body begins, so routines are started on a live script,
// and w and node stay valid until a test destroys them.
struct RoutineFixture : ::testing::Test {
  Runtime rt;
  Waiter* w = nullptr;
  SceneNode* node = nullptr;
  void SetUp() override {
    auto s = std::make_unique<Scene>(rt, "T");
    node = &s->createNode("N");
    w = &node->add<Waiter>();
    rt.replaceScene(std::move(s));
  }
};

using Routines = RoutineFixture;

// No frame is run, so "begin" can only have been written inside startRoutine.
TEST_F(Routines, StartRunsToTheFirstWaitAtOnce) {
  w->startRoutine(Waiter::tick(w, 1));
  EXPECT_EQ(w->log, (std::vector<std::string>{"begin"}));
  EXPECT_EQ(w->steps, 0);
}

class StartsInUpdate : public GameScript {
 public:
  std::vector<std::string> order;
  void update() override {
    // The guard makes later updates do nothing, so just one routine is started and the recorded
    // order stays short.
    if (!order.empty()) return;
    order.push_back("update");
    startRoutine(body(this));
    order.push_back("after start");
  }
  static TimedRoutine body(StartsInUpdate* self) {
    self->order.push_back("body");
    co_await NextFrame{};
    self->order.push_back("resumed");
  }
};

// "body" falls between "update" and "after start", which shows that the start runs the routine as
// a nested call. Only the second frame may add "resumed".
TEST(RoutineStart, MidFrameStartRunsToTheFirstWaitAtOnceAndResumesNextFrame) {
  Runtime rt;
  auto& c = oneScriptScene<StartsInUpdate>(rt);
  rt.frame(0.02f);
  EXPECT_EQ(c.order, (std::vector<std::string>{"update", "body", "after start"}));
  rt.frame(0.02f);
  EXPECT_EQ(c.order.back(), "resumed");
}

// At scale 1, 50 frames of 0.02 s make the first second. At 0.2 each frame is worth 0.004 s, so
// the second wait needs 250 frames: after 249 it must still be pending, and one more ends it.
TEST_F(Routines, WaitSecondsFollowsTheTimeScale) {
  w->startRoutine(Waiter::tick(w, 1));
  rt.frames(50, 0.02f);
  EXPECT_EQ(w->steps, 1);
  rt.setTimeScale(0);
  rt.frames(500, 0.02f);
  EXPECT_EQ(w->steps, 1);  // stands still while paused
  rt.setTimeScale(0.2f);
  rt.frames(249, 0.02f);
  EXPECT_EQ(w->steps, 1);
  rt.frames(1, 0.02f);
  EXPECT_EQ(w->steps, 2);  // five real seconds for one game second
}

// NextFrame counts frames and not game time, so three frames at scale 0 give three steps.
TEST_F(Routines, NextFrameGoesOnWhilePaused) {
  rt.setTimeScale(0);
  w->startRoutine(Waiter::frames(w));
  rt.frames(3, 0.02f);
  EXPECT_EQ(w->steps, 3);
}

// Twenty frames cover 0.4 s, long enough for several 0.1 s waits, so a routine left alive would
// show in steps. Deactivating the node drops its routines for good; activating it again at once
// does not bring them back.
TEST_F(Routines, StoppedOrDeactivatedRoutinesNeverResume) {
  auto h = w->startRoutine(Waiter::tick(w, 0.1f));
  w->stopRoutine(h);
  rt.frames(20, 0.02f);
  EXPECT_EQ(w->steps, 0);
  w->startRoutine(Waiter::tick(w, 0.1f));
  node->setActive(false);
  node->setActive(true);
  rt.frames(20, 0.02f);
  EXPECT_EQ(w->steps, 0);
  EXPECT_EQ(w->runningRoutines(), 0u);
}

TEST_F(Routines, RoutineOfADestroyedComponentIsNeverResumed) {
  int resumed = 0;
  // The routine holds just a pointer to the test's own counter and not to the script, so a wrong
  // resume after the destruction would show up as a count and not as a read of a dead object.
  struct Holder {
    static TimedRoutine run(int* counter) {
      for (;;) {
        co_await NextFrame{};
        ++*counter;
      }
    }
  };
  w->startRoutine(Holder::run(&resumed));
  rt.frame(0.02f);
  EXPECT_EQ(resumed, 1);
  rt.scene().destroy(*w);
  rt.frame(0.02f);  // the component lives until this frame ends
  EXPECT_EQ(resumed, 2);
  rt.frames(5, 0.02f);
  EXPECT_EQ(resumed, 2);
}

// Routines of several scripts due in one frame resume in scene order, and
// within a script in the order they were started, whatever each waits on:
// the scene's timetable of wakes must not reorder them or miss one started
// by another script's routine during the pass.
class Journaled : public GameScript {
 public:
  std::vector<std::string>* journal = nullptr;
  // What WaitFor waits on: the routine stays suspended until done() gives true.
  struct Flag {
    bool on = false;
    bool done() const { return on; }
  };
  // The name is taken by value, so the coroutine keeps its own copy and the caller's temporary may
  // go.
  static TimedRoutine every(Journaled* self, std::string name, float seconds) {
    for (;;) {
      co_await WaitSeconds{seconds};
      self->journal->push_back(name);
    }
  }
  // Writes the name with a plus on starting and without it on resuming, so one line of output
  // shows in which frame each happened.
  static TimedRoutine once(Journaled* self, std::string name) {
    self->journal->push_back(name + "+");
    co_await NextFrame{};
    self->journal->push_back(name);
  }
  static TimedRoutine awaits(Journaled* self, const Flag& f) {
    co_await WaitFor(f);
    self->journal->push_back("op");
  }
  // On its second wake it starts routines on a script after it, one before it and itself, which
  // covers each position relative to the pass in progress.
  static TimedRoutine spawner(Journaled* self, Journaled* before, Journaled* after) {
    for (int i = 1;; ++i) {
      co_await NextFrame{};
      self->journal->push_back("B" + std::to_string(i));
      if (i == 2) {
        after->startRoutine(once(after, "late"));
        before->startRoutine(once(before, "early"));
        self->startRoutine(once(self, "own"));
      }
    }
  }
};

// Three journaled scripts in scene order; a frame gives what they wrote.
struct JournaledScene {
  Runtime rt;
  std::vector<std::string> j;
  Journaled* at[3];
  JournaledScene() {
    auto s = std::make_unique<Scene>(rt, "T");
    // Nodes share the name "N"; their order of creation sets the scene order, and at[] follows it.
    for (auto*& p : at) (p = &s->createNode("N").add<Journaled>())->journal = &j;
    rt.replaceScene(std::move(s));
  }
  // Returns what was written since the last call, so entries made between two frames come at the
  // front of the next frame's line. Each entry is followed by a space, which the expected strings
  // must include.
  std::string frame() {
    rt.frame(0.02f);
    std::string line;
    for (auto& e : j) line += e + " ";
    j.clear();
    return line;
  }
};

// A wait counts from the frame in which it begins. A2 waits 0.03 s, wakes at 0.04 in frame 2 and
// is next due at 0.07, so it returns in frame 4 at 0.08. The three routines started in frame 2
// write their plus at once and resume in frame 3 in scene order: early, then own after B3, then
// late.
TEST(RoutineOrder, DueRoutinesResumeInSceneAndStartOrder) {
  JournaledScene js;
  auto& at = js.at;
  Journaled::Flag flag;
  at[0]->startRoutine(Journaled::every(at[0], "A", 0.05f));
  at[0]->startRoutine(Journaled::every(at[0], "A2", 0.03f));
  at[1]->startRoutine(Journaled::spawner(at[1], at[0], at[2]));
  at[2]->startRoutine(Journaled::awaits(at[2], flag));
  std::vector<std::string> frames;
  for (int f = 0; f < 5; ++f) {
    // Set before the fourth frame, so "op" must appear in that frame, after B4, because its script
    // is last in the scene.
    if (f == 3) flag.on = true;
    frames.push_back(js.frame());
  }
  EXPECT_EQ(frames, (std::vector<std::string>{
                        "B1 ",
                        "A2 B2 late+ early+ own+ ",
                        "A early B3 own late ",
                        "A2 B4 op ",
                        "B5 ",
                    }));
}

// While no routine is due the scene passes over the routine pass whole; a
// routine started in such a spell (by the test, between frames, or on a
// script whose routines had all ended) still runs at once and resumes in
// the next frame, and a long wait still ends in its frame.
TEST(RoutineOrder, QuietSpellsMissNoStartAndNoWake) {
  JournaledScene js;
  auto& at = js.at;
  // With 0.02 s frames this first wakes in the fifth frame, index 4, and again at index 9. Both
  // wakes follow frames in which nothing else was due.
  at[0]->startRoutine(Journaled::every(at[0], "A", 0.1f));
  at[1]->startRoutine(Journaled::once(at[1], "B"));
  struct Start {
    int frame;
    Journaled* on;
    // Frame numbers count from 0, and each start happens just before that frame. C is started
    // before D but sits on a later script, so frame 3 must read "C+ D+ D C": starts in calling
    // order, resumes in scene order.
    const char* name;
  } starts[] = {{3, at[2], "C"}, {3, at[1], "D"}, {7, at[1], "E"}, {12, at[2], "F"}};
  std::vector<std::string> frames;
  js.j.clear();  // what the starts wrote before the first frame
  for (int f = 0; f < 14; ++f) {
    for (const Start& st : starts)
      if (st.frame == f) st.on->startRoutine(Journaled::once(st.on, st.name));
    frames.push_back(js.frame());
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"B ", "", "", "C+ D+ D C ", "A ", "", "", "E+ E ", "", "A ", "", "",
                                              "F+ F ", ""}));
}

class SelfDestroyer : public GameScript {
 public:
  int* after = nullptr;
  // The counter is passed as a parameter, so the body does not have to read it through self after
  // asking for the node's destruction.
  static TimedRoutine run(SelfDestroyer* self, int* after) {
    co_await NextFrame{};
    self->scene().destroy(self->node());
    self->stopAllRoutines();  // stopping itself while running is safe too
    ++*after;                 // the body still runs to its next suspension
    co_await NextFrame{};
    ++*after;
  }
  // Passes the pointer on as it stands at this moment, so after must be set before the scene
  // starts running.
  void start() override { startRoutine(run(this, after)); }
};

// The count must stop at 1: the increment after the destruction still runs, but the one behind the
// second wait never does, although four more frames follow. The link then confirms that the node
// is gone.
TEST(RoutineOwnership, ARoutineThatDestroysItsOwnerIsSafe) {
  Runtime rt;
  int after = 0;
  auto s = std::make_unique<Scene>(rt, "T");
  Link<SceneNode> n(&s->createNode("N"));
  n->add<SelfDestroyer>().after = &after;
  rt.replaceScene(std::move(s));
  rt.frames(5, 0.02f);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(n);
}

// ---- copies ----

class Pointer : public GameScript {
 public:
  // One link to a node and one to a component, so a copy is checked for both kinds.
  Link<SceneNode> target;
  Link<Pointer> other;
  int value = 0;
  void describe(Describer& d) override { d.field("target", target).field("other", other).field("value", value); }
};

// p points at a node and a script inside the template, and these must become the copy's own Inner
// and its script. q points at Outside, which is not part of the template, so its copy must still
// point there. Outside is also the new parent, which must not change how that link is treated.
TEST(Instantiate, RepointsInnerLinksAndKeepsOuterOnes) {
  Runtime rt;
  rt.types().add<Pointer>("Pointer");
  auto s = std::make_unique<Scene>(rt, "T");
  SceneNode& outside = s->createNode("Outside");
  SceneNode& tmpl = s->createNode("Tmpl");
  SceneNode& inner = s->createNode("Inner", &tmpl);
  auto& p = tmpl.add<Pointer>();
  auto& q = inner.add<Pointer>();
  p.target = &inner;
  p.other = &q;
  p.value = 7;
  q.target = &outside;
  rt.replaceScene(std::move(s));

  SceneNode& copy = rt.scene().instantiate(tmpl, &outside);
  auto* cp = copy.get<Pointer>();
  auto* cq = copy.findChild("Inner")->get<Pointer>();
  // An ASSERT, because the checks below dereference both pointers.
  ASSERT_TRUE(cp && cq);
  EXPECT_EQ(copy.name(), "Tmpl");
  EXPECT_EQ(copy.parent(), &outside);
  EXPECT_EQ(cp->target.get(), copy.findChild("Inner"));
  EXPECT_EQ(cp->other.get(), cq);
  EXPECT_EQ(cp->value, 7);
  EXPECT_EQ(cq->target.get(), &outside);
  EXPECT_TRUE(cp->isActiveAndEnabled());
}

}  // namespace
}  // namespace truck
