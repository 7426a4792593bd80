/*
 * Checks how the scene manager lists scenes and switches between them: at once, at a frame
 * boundary, or in the background. The fixture writes three scene files, registers Tracer and sets
 * the build list, so indices 0, 1 and 2 mean A, B and a file that cannot be loaded. Tracer notes
 * each lifecycle call in a list owned by the fixture, which the tests read to see who started,
 * ticked or was destroyed across a load. The last tests use no fixture and compare the names in
 * the build list with a full parse of the same text.
 */
#include "platform/scene/scene_manager.h"

#include <gtest/gtest.h>

#include "platform/scene/runtime.h"
#include "platform/scene/scene_loader.h"
#include "platform/temp_files.h"

namespace truck {
namespace {

// Records its lifecycle in a shared list; keeps itself across loads when
// asked, and the first keeper of a run removes any later one.
class Tracer : public GameScript {
 public:
  // Not owned. The fixture points it at its own list for the length of a test; while it is null,
  // notes are dropped.
  static std::vector<std::string>* events;
  // Shared by all Tracers, so one arriving with a later scene can see that a keeper is already
  // there.
  static Link<Tracer> keeper;
  std::string id;
  bool keep = false;
  Link<SceneNode> other;
  // A build index; a negative number means no load is wanted.
  int loadInUpdate = -1;  // asks for a synchronous load in its first update

  // An entry is the id and the step, such as "plainA start". Two Tracers with the same id cannot
  // be told apart in the list, so tests clear it or count entries.
  void note(const std::string& what) {
    if (events) events->push_back(id + " " + what);
  }
  void awake() override {
    note("awake");
    if (!keep) return;
    if (!keeper) {
      keeper = this;
      scene().keepAcrossLoads(node());
    } else if (keeper.get() != this) {
      // A later keeper removes its whole node, not just this component. It has been noted as awake
      // by then, and it goes when the frame ends.
      scene().destroy(node());
    }
  }
  void onEnable() override { note("enable"); }
  void start() override {
    note("start");
    startRoutine(tick(this));
  }
  void update() override {
    if (loadInUpdate < 0) return;
    // Remembered before the request, so that the check below can tell whether the scene was
    // swapped during the call. Both this component's scene and the runtime's scene must still be
    // the same one.
    Scene* before = &scene();
    runtime().scenes().loadScene(loadInUpdate);
    // Cleared so that later updates do not ask again. Writing to the member here relies on the
    // load being deferred, since a swap inside the call would have destroyed this component.
    loadInUpdate = -1;
    if (&scene() == before && &runtime().scene() == before) note("asked, scene unchanged");
  }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  static TimedRoutine tick(Tracer* self) {
    for (;;) {
      // Waits before the first note, so a tick stands for a frame that has passed and start()
      // itself adds none.
      co_await NextFrame{};
      self->note("tick");
    }
  }
  void describe(Describer& d) override {
    d.field("id", id).field("keep", keep).field("loadInUpdate", loadInUpdate).field("other", other);
  }
};
std::vector<std::string>* Tracer::events = nullptr;
Link<Tracer> Tracer::keeper;

class SceneManagerTest : public ::testing::Test {
 protected:
  SceneManagerTest() {
    // keeper is static and therefore outlives a Runtime. This hook empties it, so that a Tracer of
    // an earlier run does not count as the keeper in a later one.
    rt.types().add<Tracer>("Tracer").resetStatics = [] { Tracer::keeper.reset(); };
    Tracer::events = &events;
    files.write("a.json", R"({"name": "A", "nodes": [
        {"name": "Keeper", "components": [{"type": "Tracer", "id": "keepA", "keep": true}],
         "children": [{"name": "Bar"}]},
        {"name": "Plain", "components": [{"type": "Tracer", "id": "plainA"}]}]})");
    files.write("b.json", R"({"name": "B", "nodes": [
        {"name": "Plain", "components": [{"type": "Tracer", "id": "plainB"}]}]})");
    // The JSON is valid and has a name, so the file can stand in the build list; its unregistered
    // component type makes only the load fail.
    files.write("broken.json", R"({"name": "Broken", "nodes": [{"name": "X", "components": [{"type": "Nope"}]}]})");
    rt.scenes().setBuildFiles({files.path("a.json"), files.path("b.json"), files.path("broken.json")});
  }
  // Runs before the members are destroyed, so whatever Tracers do while rt shuts down is no longer
  // noted, and the static pointer does not outlast the list.
  ~SceneManagerTest() override { Tracer::events = nullptr; }
  bool saw(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
  int count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }

  // Members are destroyed in reverse order: rt goes first, while the files and the list still
  // exist.
  testing::TempFiles files;
  std::vector<std::string> events;
  Runtime rt;
};

TEST_F(SceneManagerTest, BuildListNamesAndIndices) {
  ASSERT_EQ(rt.scenes().buildList().size(), 3u);
  // The name comes from the "name" key in the file, not from the file name b.json.
  EXPECT_EQ(rt.scenes().buildList()[1].name, "B");
  EXPECT_EQ(rt.scenes().buildIndexOf("Broken"), 2);
  EXPECT_EQ(rt.scenes().buildIndexOf("C"), -1);
  rt.scenes().loadNow(1);
  EXPECT_EQ(rt.scenes().activeSceneName(), "B");
  EXPECT_EQ(rt.scenes().activeSceneIndex(), 1);
  rt.scenes().loadFileNow(files.path("a.json"));
  // a.json is entry 0 of the build list, but a scene loaded by its path has no index, so -1 is
  // reported.
  EXPECT_EQ(rt.scenes().activeSceneIndex(), -1);
}

TEST_F(SceneManagerTest, SurvivorCrossesTwoLoadsAndItsDuplicateDestroysItself) {
  rt.scenes().loadNow(0);
  // Lets the components start and their routines tick before the load, so that there is something
  // to end or to carry over.
  rt.frames(2, 0.02f);
  SceneNode* keeperNode = rt.scene().findNode("/Keeper");
  rt.scenes().loadNow(1);
  // The survivor keeps its node, children, routine and state; the rest of
  // the old scene is disabled and destroyed, and its routines end.
  EXPECT_EQ(rt.scene().findNode("/Keeper"), keeperNode);
  EXPECT_NE(rt.scene().findNode("/Keeper/Bar"), nullptr);
  EXPECT_TRUE(saw("plainA disable"));
  EXPECT_TRUE(saw("plainA destroy"));
  EXPECT_FALSE(saw("keepA disable"));
  EXPECT_FALSE(saw("keepA destroy"));
  // The counts are taken after the load. Two more frames must then add nothing for the destroyed
  // Tracer and one tick each for the survivor.
  int ticksA = count("plainA tick"), ticksKeep = count("keepA tick");
  rt.frames(2, 0.02f);
  EXPECT_EQ(count("plainA tick"), ticksA);
  EXPECT_EQ(count("keepA tick"), ticksKeep + 2);

  events.clear();
  rt.scenes().loadNow(0);
  // The scene brings a second keeper: it goes at the end of the frame and
  // the first one keeps serving.
  EXPECT_EQ(count("keepA awake"), 1);
  rt.frame(0.02f);
  EXPECT_TRUE(saw("keepA destroy"));
  EXPECT_EQ(count("keepA destroy"), 1);
  EXPECT_EQ(Tracer::keeper.get(), keeperNode->get<Tracer>());
  // Comparing pointers shows that the first node stayed; a lookup by name alone would accept
  // either keeper.
  EXPECT_EQ(rt.scene().findNode("/Keeper"), keeperNode);
  EXPECT_EQ(rt.scene().findNode("/Keeper[1]"), nullptr);
  // A third load: the survivor is still one.
  rt.scenes().loadNow(1);
  rt.frame(0.02f);
  EXPECT_EQ(rt.scene().findNode("/Keeper"), keeperNode);
  EXPECT_EQ(count("keepA destroy"), 1);
}

TEST_F(SceneManagerTest, NewSceneLinksMayNameNodesThatSurviveIntoIt) {
  // The file has no Keeper node of its own, so the link can only land on the one carried over from
  // scene A.
  files.write("d.json", R"({"name": "D", "nodes": [
      {"name": "User", "components": [{"type": "Tracer", "id": "user", "other": "/Keeper/Bar"}]}]})");
  rt.scenes().loadNow(0);
  SceneNode* bar = rt.scene().findNode("/Keeper/Bar");
  rt.scenes().loadFileNow(files.path("d.json"));
  EXPECT_EQ(rt.scene().findNode("/User")->get<Tracer>()->other.get(), bar);
  // Without the survivor the same file has a link to nothing.
  Runtime fresh;
  fresh.types().add<Tracer>("Tracer");
  EXPECT_THROW(fresh.scenes().loadFileNow(files.path("d.json")), SceneLoadError);
}

TEST_F(SceneManagerTest, SynchronousLoadDuringAFrameWaitsForItsEnd) {
  files.write("c.json", R"({"name": "C", "nodes": [{"name": "Asker", "components": [
      {"type": "Tracer", "id": "asker", "loadInUpdate": 1}]}]})");
  rt.scenes().loadFileNow(files.path("c.json"));
  // Within this one frame the Tracer asks for index 1, goes on in the old scene, and is destroyed
  // when B replaces it at the end.
  rt.frame(0.02f);
  EXPECT_TRUE(saw("asker asked, scene unchanged"));
  EXPECT_EQ(rt.scenes().activeSceneName(), "B");
  EXPECT_TRUE(saw("asker destroy"));
}

TEST_F(SceneManagerTest, SynchronousLoadBetweenFramesWaitsForTheCallerToReturn) {
  rt.scenes().loadNow(1);
  Scene* before = &rt.scene();
  rt.scenes().loadScene("A");
  // loadScene only queues the request, even between frames. A caller can go on using its
  // references to the old scene until it returns.
  EXPECT_EQ(&rt.scene(), before);
  EXPECT_TRUE(rt.scenes().hasDeferredLoads());
  rt.frame(0.02f);
  EXPECT_EQ(rt.scenes().activeSceneName(), "A");
  // The new scene began before that frame's work: it started and updated.
  EXPECT_TRUE(saw("plainA start"));
}

TEST_F(SceneManagerTest, FailedLoadsAreLoggedAndLeaveTheSceneInPlace) {
  rt.scenes().loadNow(1);
  // Three ways to fail: a name not in the list, an index outside it, and a listed file that does
  // not load. The requests do not throw, and their errors are read after the frame.
  rt.scenes().loadScene("Nowhere");
  rt.scenes().loadScene(7);
  rt.scenes().loadScene(2);
  rt.frame(0.02f);
  EXPECT_EQ(rt.scenes().activeSceneName(), "B");
  auto errors = rt.scenes().takeErrors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("Nowhere"), std::string::npos);
  EXPECT_NE(errors[1].find("build index 7"), std::string::npos);
  EXPECT_NE(errors[2].find("unknown component type \"Nope\""), std::string::npos);
  EXPECT_EQ(rt.log().count("scene load failed: " + errors[0]), 1);
  // loadNow has a caller waiting for the result, so it throws for the same file instead of
  // logging.
  EXPECT_THROW(rt.scenes().loadNow(2), SceneLoadError);
}

// Waits for a background load from a routine and notes the progress it saw.
class Waiter : public GameScript {
 public:
  std::vector<float> seen;
  bool finished = false;
  std::shared_ptr<SceneLoadOperation> op;
  void start() override {
    op = runtime().scenes().loadSceneAsync(1);
    // The load replaces the scene this component lives in. Without this its node would be
    // destroyed with that scene and the routine could not reach the line that sets finished.
    scene().keepAcrossLoads(node());
    startRoutine(watch(this));
  }
  static TimedRoutine watch(Waiter* self) {
    co_await WaitFor{self->op};
    self->finished = true;
  }
  void update() override {
    // Progress is sampled only while the load is running, so no value from a finished operation
    // gets into the list.
    if (op && !op->done()) seen.push_back(op->progress());
  }
};

TEST_F(SceneManagerTest, BackgroundLoadRisesToNinetyTenthsThenActivates) {
  rt.scenes().loadNow(0);
  auto op = rt.scenes().loadSceneAsync("B");
  std::vector<std::pair<float, std::string>> seen;
  // Samples before each frame: 0, then 0.45, then 0.9, and the third frame activates the scene.
  // The limit of five keeps a load that does not finish from looping forever.
  for (int i = 0; i < 5 && !op->done(); ++i) {
    seen.push_back({op->progress(), rt.scenes().activeSceneName()});
    rt.frame(0.02f);
  }
  ASSERT_TRUE(op->done());
  EXPECT_FALSE(op->failed());
  EXPECT_EQ(seen, (std::vector<std::pair<float, std::string>>{{0.f, "A"}, {0.45f, "A"}, {0.9f, "A"}}));
  EXPECT_EQ(rt.scenes().activeSceneName(), "B");
  EXPECT_EQ(rt.scenes().activeSceneIndex(), 1);
  EXPECT_NE(rt.scene().findNode("/Keeper"), nullptr);  // survivors come along
  EXPECT_EQ(rt.scenes().pendingLoads(), 0u);
}

TEST_F(SceneManagerTest, BackgroundLoadIsAwaitableFromARoutine) {
  rt.types().add<Waiter>("Waiter");
  files.write("w.json", R"({"name": "W", "nodes": [{"name": "Waiter", "components": [{"type": "Waiter"}]}]})");
  rt.scenes().loadFileNow(files.path("w.json"));
  // The pointer stays valid across the load because Waiter keeps its node.
  auto* w = rt.scene().findNode("/Waiter")->get<Waiter>();
  for (int i = 0; i < 6; ++i) rt.frame(0.02f);
  EXPECT_TRUE(w->finished);
  EXPECT_EQ(rt.scenes().activeSceneName(), "B");
  EXPECT_EQ(w->seen, (std::vector<float>{0.f, 0.45f, 0.9f}));
}

TEST_F(SceneManagerTest, BrokenBackgroundLoadEndsDoneWithItsErrorAndNoChange) {
  rt.scenes().loadNow(1);
  auto op = rt.scenes().loadSceneAsync(2);
  rt.frames(3, 0.02f);
  EXPECT_TRUE(op->done());
  EXPECT_TRUE(op->failed());
  EXPECT_NE(op->error().find("broken.json"), std::string::npos);
  EXPECT_EQ(rt.scenes().activeSceneName(), "B");
  // Index 9 is outside the list of three. The operation comes back already done and failed, with
  // no frame in between.
  auto none = rt.scenes().loadSceneAsync(9);
  EXPECT_TRUE(none->done());
  EXPECT_TRUE(none->failed());
}

// The build list reads a file only as far as its name. Where the whole file
// parses, the name is the one the full parse finds (else the file's stem);
// text broken before the name is refused with the full parse's message, and
// text broken after it waits for the load, which refuses it naming the file.
TEST(BuildFileNames, SameAsTheFullParseAndBrokenFilesStillRefused) {
  struct Case {
    const char* text;
    const char* name;     // the build list's name; null: setBuildFiles throws
    // Not the opposite of a successful parse: {"name": 5} is valid JSON and gets the fallback name
    // "s", but its load is refused.
    bool loadRefused;     // the file's full parse (and so its load) fails
  };
  const Case cases[] = {
      {R"({"name": "First", "nodes": []})", "First", false},
      {R"({"nodes": [{"name": "Deep", "children": [{"name": "Deeper"}]}], "settings": {"screen": [4, 3]}, "name": "Last"})",
       "Last", false},
      {R"({"nodes": []})", "s", false},
      {R"({"name": 5, "nodes": []})", "s", true},
      {R"({"name": {"name": "Inner"}, "nodes": []})", "s", true},
      {R"(["name", "List"])", "s", true},
      {R"("name")", "s", true},
      {R"({"name": "Esc\u00e9\"q", "nodes": []})", "Esc\xc3\xa9\"q", false},
      {R"({"name": "Early", "nodes": [ {"name": })", "Early", true},
      {R"({"name": "Twice", "name": "Again"})", "Twice", true},
      {R"({"nodes": [ {"name": }, "name": "Late"})", nullptr, true},
      {R"({"name" "NoColon"})", nullptr, true},
      {"", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testing::TempFiles files;
    auto file = files.write("s.json", c.text);
    bool fullParses = true;
    // "s" is the stem of s.json, the name expected when the text has no usable one of its own.
    std::string fullName = "s", fullError;
    try {
      Json doc = readJsonFile(file);
      if (doc.is_object())
        if (auto it = doc.find("name"); it != doc.end() && it->is_string()) fullName = it->get<std::string>();
    } catch (const SceneLoadError& e) {
      fullParses = false;
      fullError = e.what();
    }
    Runtime rt;
    if (!c.name) {
      try {
        rt.scenes().setBuildFiles({file});
        ADD_FAILURE() << "not refused";
      } catch (const SceneLoadError& e) {
        EXPECT_FALSE(fullParses);
        // The list may stop reading early, but a refusal must have the same text as the full
        // parse, so the whole message is compared.
        EXPECT_EQ(std::string(e.what()), fullError);
      }
      continue;
    }
    rt.scenes().setBuildFiles({file});
    ASSERT_EQ(rt.scenes().buildList().size(), 1u);
    std::string name = rt.scenes().buildList()[0].name;
    EXPECT_EQ(name, c.name);
    // Text broken after its name has no full parse to compare with; there the table's value is the
    // only check.
    if (fullParses) EXPECT_EQ(name, fullName);
    if (c.loadRefused) {
      try {
        rt.scenes().loadNow(0);
        ADD_FAILURE() << "the load was not refused";
      } catch (const SceneLoadError& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      }
    } else {
      EXPECT_NO_THROW(rt.scenes().loadNow(0));
    }
  }
}

TEST(BuildFileNames, MissingFileIsRefusedByName) {
  testing::TempFiles files;
  Runtime rt;
  try {
    // The list needs each file's name, so a missing file is noticed here and not at its first
    // load.
    rt.scenes().setBuildFiles({files.path("gone.json")});
    ADD_FAILURE() << "not refused";
  } catch (const SceneLoadError& e) {
    EXPECT_NE(std::string(e.what()).find("gone.json: no such file"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace truck
