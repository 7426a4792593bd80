/*
 * Drives the scenario runner end to end on a tiny scene with one script, so that step parsing,
 * matchers and failure messages are checked together. Inline tests splice a JSON step list into a
 * fixed base document and pass it to runScenario with options() that register the script type. A
 * table of failing step lists checks the wording of the single message each one yields. The
 * remaining tests write scenario and scene files to disk and go through runScenarioFile, which
 * adds the loading errors and build list. The script's static count is shared by the scenarios, so
 * options() also supplies a hook that zeroes it.
 */
#include "platform/scenario/scenario.h"

#include <gtest/gtest.h>

#include "platform/ui/text_label.h"
#include "platform/temp_files.h"

namespace truck {
namespace {

// A script with a class-wide value, an operation, a log line and a URL.
class Counter : public GameScript {
 public:
  // Outlives any one scene because it is static, so a scenario starts from 0 only if the
  // resetStatics hook in options() has run.
  static int total;
  int clicks = 0;
  Vec3 aim{0.f};
  Link<TextLabel> shown;
  // The text comes from this instance's clicks, not from total, and the non-ASCII log line lets
  // the log expectations cover UTF-8 text as well. The empty link is tested first, so a Counter
  // without a label can still be clicked.
  void click() {
    ++clicks;
    ++total;
    if (shown) shown->text = "clicks " + std::to_string(clicks);
    runtime().log().line("tık");
  }
  // Changes clicks alone: the label, the static total and the log stay as they were. The long
  // scenario relies on this, with clicks at 5 while the label still reads "clicks 2".
  void add(int n) { clicks += n; }
  void visit() { runtime().device().openUrl("https://example.org/app"); }
  int touches = 0;
  Vec2 dragged{0.f};
  bool keyR = false;
  float throttle = 0;
  // Leaves a trace in the store, so a scenario can tell that start has run by expecting the int
  // "started" to be 1.
  void start() override { runtime().store().setInt("started", 1); }
  // Copies input into fields that expectations can read later. touches and throttle are
  // overwritten on each update and show the latest frame, while dragged adds up and keyR latches.
  void update() override {
    Input& in = runtime().input();
    touches = in.touchCount();
    // A null result means there is no such drag on this node, and dragged then keeps its sum.
    if (const DragEvent* d = in.dragOn(node(), DragPhase::Drag)) dragged += d->delta;
    // Once true it stays true, so an expectation made after later frames still sees the press.
    keyR = keyR || in.getKeyDown("r");
    throttle = in.axis("Vertical");
  }
  // The strings given here are the names scenario steps use for fields, statics and operations.
  // Renaming a member without its string leaves the scenarios working, but changing a string
  // breaks the steps that name it.
  void describe(Describer& d) override {
    d.staticField("total", total)
        .field("clicks", clicks)
        .field("aim", aim)
        .field("shown", shown)
        .field("touches", touches)
        .field("dragged", dragged)
        .field("keyR", keyR)
        .field("throttle", throttle)
        .call("click", &Counter::click)
        .call("add", &Counter::add)
        .call("visit", &Counter::visit);
  }
};
int Counter::total = 0;

// Builds the whole scenario text by concatenation, so steps must itself be a complete JSON array.
// The failure table depends on the starting values here: label "ready", money 100 as an int, Fuel
// 14.9 as a float, C at (1, 2, 3) and Hidden inactive. The yaw of 350 is deliberate input for the
// rotation check, which expects it to match -10.
Json withSteps(const std::string& steps) {
  return Json::parse(R"({
    "scene": {"name": "Yard", "nodes": [
      {"name": "C", "position": [1, 2, 3], "rotation": [0, 350, 0],
       "components": [{"type": "Counter", "shown": "/UI/Label#TextLabel"}]},
      {"name": "UI", "children": [
        {"name": "Label", "components": [{"type": "TextLabel", "text": "ready"}]},
        {"name": "Go", "components": [{"type": "Button", "onClick": [{"target": "/C", "call": "click"}]}]},
        {"name": "Hidden", "active": false}]}]},
    "dt": 0.02, "seed": 4,
    "store": {"int": {"money": 100}, "float": {"Fuel": 14.9}, "string": {"driverName": "ali"}},
    "steps": )" + steps + "}");
}

// Each run gets its own options object, and registerTypes is what makes the type name "Counter" in
// the scene JSON resolvable.
ScenarioOptions options() {
  ScenarioOptions o;
  // add returns the registration entry, and the reset hook is assigned on it in the same
  // statement. Without the hook, a total left at 40 by one scenario could be seen by the next.
  o.registerTypes = [](TypeRegistry& r) { r.add<Counter>("Counter").resetStatics = [] { Counter::total = 0; }; };
  return o;
}

TEST(ScenarioRunner, EveryStepAndExpectationThatHoldsPasses) {
  ScenarioResult r = runScenario(withSteps(R"([
    {"frames": 2},
    {"expect": {"store": {"int": {"money": 100, "started": 1}, "float": {"Fuel": {"near": 14.9, "tolerance": 0.001}},
                          "string": {"driverName": "ali"}, "missing": ["nothing"]}}},
    {"press": "/UI/Go"},
    {"call": "/C#Counter", "op": "click"},
    {"call": "/C", "op": "add", "arg": 3},
    {"expect": {"text": "/UI/Label", "equals": "clicks 2"}},
    {"expect": {"text": "/UI/Label", "contains": "cks"}},
    {"expect": {"field": "/C#Counter", "name": "clicks", "equals": {"min": 5, "max": 5}}},
    {"expect": {"field": "/C", "name": "shown", "equals": "/UI/Label#TextLabel"}},
    {"expect": {"static": "Counter.total", "equals": {"oneOf": [1, 2]}}},
    {"expect": {"log": "tık", "count": 2}},
    {"expect": {"log": "tık"}},
    {"set": "/C#Counter", "field": "aim", "value": [1, 0, 0.5]},
    {"expect": {"field": "/C#Counter", "name": "aim", "near": [1, 0, 0.5], "tolerance": 1e-6}},
    {"set": "Counter.total", "value": 40},
    {"expect": {"static": "Counter.total", "equals": {"not": 2}}},
    {"set": "/C#Counter", "field": "enabled", "value": false},
    {"expect": {"field": "/C#Counter", "name": "enabled", "equals": false}},
    {"expect": {"position": "/C", "near": [1, 2, 3]}},
    {"expect": {"rotation": "/C", "near": [0, -10, 0], "tolerance": 0.01}},
    {"place": "/C", "position": [5, 0, 0], "rotation": [0, 90, 0]},
    {"expect": {"position": "/C", "near": [5, 0, 0]}},
    {"expect": {"localRotation": "/C", "near": [0, 90, 0], "tolerance": 0.01}},
    {"expect": {"active": "/UI/Hidden", "equals": false}},
    {"activate": "/UI/Hidden", "value": true},
    {"expect": {"active": "/UI/Hidden", "equals": true}},
    {"expect": {"exists": "/UI/Nope", "equals": false}},
    {"expect": {"exists": "/C#Counter", "equals": true}},
    {"call": "/C", "op": "visit"},
    {"expect": {"opened": "https://example.org/app"}},
    {"store": {"int": {"money": 7}}},
    {"delete": ["driverName"]},
    {"expect": {"store": {"int": {"money": 7}, "missing": ["driverName"]}}},
    {"timeScale": 0},
    {"seconds": 0.1, "dt": 0.05},
    {"expect": {"timeScale": 0}},
    {"timeScale": 1},
    {"key": "r"},
    {"axis": "Vertical", "value": 1},
    {"touch": {"finger": 1, "phase": "began", "position": [10, 20]}},
    {"drag": "/C", "delta": [3, 4]},
    {"set": "/C#Counter", "field": "enabled", "value": true},
    {"frames": 1},
    {"expect": {"field": "/C", "name": "keyR", "equals": true}},
    {"expect": {"field": "/C", "name": "throttle", "equals": 1}},
    {"expect": {"field": "/C", "name": "touches", "equals": 1}},
    {"expect": {"field": "/C", "name": "dragged", "equals": [3, 4]}},
    {"touch": {"finger": 1, "phase": "ended"}},
    {"frames": 2},
    {"expect": {"field": "/C", "name": "touches", "equals": 0}},
    {"expect": {"scene": "Yard"}},
    {"expect": {"buildIndex": -1}}
  ])"),
                                 "inline.scenario.json", options());
  // The guard keeps a failed run that carries no message from indexing an empty vector while the
  // report is being printed.
  EXPECT_TRUE(r.passed) << (r.messages.empty() ? "" : r.messages[0]);
  // Equals the number of entries in the array above and proves that the run reached the last one.
  // Adding or removing a step means changing it.
  EXPECT_EQ(r.stepsRun, 52);
}

// A matcher may stand beside the subject in place of "equals", and a key
// name may be written in any case.
TEST(ScenarioRunner, MatchersStandBesideTheSubjectAndKeysIgnoreCase) {
  // No step clicks anything, so clicks and total must both be 0 and the label still "ready". The
  // earlier scenario sets total to 40, so when both run in one process the max of 0 also checks
  // the static reset. For aim, (0, 0, 0) lies 0.01 from the wanted point, inside the tolerance of
  // 0.02.
  ScenarioResult r = runScenario(withSteps(R"([
    {"key": "R"},
    {"frames": 1},
    {"expect": {"field": "/C", "name": "keyR", "equals": true}},
    {"expect": {"field": "/C#Counter", "name": "clicks", "min": 0, "max": 0}},
    {"expect": {"field": "/C", "name": "aim", "near": [0, 0, 0.01], "tolerance": 0.02}},
    {"expect": {"field": "/C", "name": "clicks", "not": 3}},
    {"expect": {"field": "/C", "name": "clicks", "oneOf": [0, 1]}},
    {"expect": {"static": "Counter.total", "max": 0}},
    {"expect": {"text": "/UI/Label", "oneOf": ["ready", "go"]}},
    {"expect": {"active": "/UI/Hidden", "not": true}},
    {"expect": {"exists": "/UI/Nope", "not": true}},
    {"expect": {"advert": {"oneOf": ["none", "interstitial"]}}},
    {"key": "Left Shift", "held": true},
    {"key": "LEFT SHIFT", "held": false}
  ])"),
                                 "inline.scenario.json", options());
  EXPECT_TRUE(r.passed) << (r.messages.empty() ? "" : r.messages[0]);
}

// Each failure names the step by number and content, what was expected and
// what was found.
struct FailCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and made of letters,
  // digits or underscores, as GoogleTest demands.
  const char* name;
  // A JSON array in text form, spliced into the base document by withSteps.
  const char* steps;
  // Fragments that must all occur in the message. Their order is not checked, and text between
  // them may change freely.
  std::vector<std::string> mentions;
};

// Carries no state of its own; it only ties the table's parameter type to the test body.
class ScenarioFailures : public ::testing::TestWithParam<FailCase> {};

// Exactly one message is required, so a runner that went on after a failure and reported a second
// one would fail here. The size check is an ASSERT because the loop reads messages[0].
TEST_P(ScenarioFailures, StopWithAMessageNamingStepExpectedAndFound) {
  const FailCase& c = GetParam();
  ScenarioResult r = runScenario(withSteps(c.steps), "case.scenario.json", options());
  EXPECT_FALSE(r.passed);
  ASSERT_EQ(r.messages.size(), 1u);
  // Each missing fragment is reported separately with the full message, so one run shows
  // everything that differs.
  for (auto& part : c.mentions)
    EXPECT_NE(r.messages[0].find(part), std::string::npos) << "missing \"" << part << "\" in: " << r.messages[0];
}

// Most cases need no frame, since they test the base document's starting values: StoreKindDiffers
// asks for Fuel as an int although it is stored as a float, and the message must name the kind
// found. StopsAtTheFirstFailure lists two expectations that would both fail, yet only step 1 may
// be reported. FramesBeyondInt uses 2147483648, one more than the largest 32-bit int, so a
// narrowing conversion before the range check would show up. The lambda at the end turns each
// case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioFailures,
    ::testing::Values(
        FailCase{"Text", R"([{"frames": 1}, {"expect": {"text": "/UI/Label", "equals": "go"}}])",
                 {"case.scenario.json", "step 2", "\"equals\":\"go\"", "expected the text of /UI/Label to be \"go\"",
                  "found \"ready\""}},
        FailCase{"TextContains", R"([{"expect": {"text": "/UI/Label", "contains": "xyz"}}])",
                 {"step 1", "to contain \"xyz\"", "found \"ready\""}},
        FailCase{"StopsAtTheFirstFailure",
                 R"([{"expect": {"active": "/UI/Hidden", "equals": true}}, {"expect": {"text": "/UI/Label", "equals": "x"}}])",
                 {"step 1", "/UI/Hidden active in the scene to be true", "found false"}},
        FailCase{"StoreValue", R"([{"expect": {"store": {"int": {"money": 99}}}}])",
                 {"step 1", "store int money to be 99", "found 100"}},
        FailCase{"StoreKindDiffers", R"([{"expect": {"store": {"int": {"Fuel": 14}}}}])",
                 {"store int Fuel", "found float"}},
        FailCase{"StoreMissing", R"([{"expect": {"store": {"string": {"plate": "34"}}}}])",
                 {"store string plate", "found it missing"}},
        FailCase{"StoreNotMissing", R"([{"expect": {"store": {"missing": ["money"]}}}])",
                 {"money to be missing", "found int 100"}},
        FailCase{"FieldMatcher", R"([{"expect": {"field": "/C#Counter", "name": "clicks", "equals": {"min": 1}}}])",
                 {"field clicks of /C#Counter", "at least 1", "found 0"}},
        FailCase{"FieldNear", R"([{"expect": {"field": "/C", "name": "aim", "near": [1, 0, 0], "tolerance": 0.1}}])",
                 {"field aim", "[1,0,0] within 0.1", "found [0.0,0.0,0.0]"}},
        FailCase{"MatcherBesideField", R"([{"expect": {"field": "/C#Counter", "name": "clicks", "min": 1}}])",
                 {"field clicks of /C#Counter to be at least 1", "found 0"}},
        FailCase{"EqualsAndMatcher", R"([{"expect": {"field": "/C", "name": "clicks", "equals": 0, "max": 1}}])",
                 {"\"equals\" or a matcher beside it, not both"}},
        FailCase{"MixedMatcher", R"([{"expect": {"static": "Counter.total", "near": 0, "min": 0}}])",
                 {"do not go together", "{\"not\": V}"}},
        FailCase{"UnknownKeyName", R"([{"key": "Rr"}])",
                 {"step 1", "no key is named \"Rr\"", "a to z, 0 to 9, f1 to f12", "space", "left shift"}},
        FailCase{"UnknownField", R"([{"expect": {"field": "/C#Counter", "name": "clickz", "equals": 1}}])",
                 {"no field clickz", "clicks"}},
        FailCase{"Static", R"([{"expect": {"static": "Counter.total", "equals": {"not": 0}}}])",
                 {"Counter.total to be anything but 0", "found 0"}},
        FailCase{"Log", R"([{"expect": {"log": "tık", "count": 1}}])", {"log lines \"tık\" to be 1", "found 0"}},
        FailCase{"LogAbsent", R"([{"expect": {"log": "nothing"}}])", {"log to hold \"nothing\""}},
        FailCase{"Position", R"([{"expect": {"position": "/C", "near": [0, 0, 0], "tolerance": 0.5}}])",
                 {"position of /C", "found [1.0,2.0,3.0]"}},
        FailCase{"Scene", R"([{"expect": {"scene": "Career"}}])", {"active scene to be \"Career\"", "found \"Yard\""}},
        FailCase{"Opened", R"([{"expect": {"opened": "https://x"}}])", {"open \"https://x\"", "found []"}},
        FailCase{"NoSuchNode", R"([{"press": "/UI/Stop"}])", {"step 1", "no node at /UI/Stop"}},
        FailCase{"NoButton", R"([{"press": "/UI/Label"}])", {"/UI/Label has no Button"}},
        FailCase{"WrongArgument", R"([{"call": "/C", "op": "add", "arg": "two"}])", {"operation add", "whole number"}},
        FailCase{"WrongSetValue", R"([{"set": "/C#Counter", "field": "clicks", "value": true}])",
                 {"field clicks of Counter", "whole number"}},
        FailCase{"MisspeltKey", R"([{"expect": {"text": "/UI/Label", "equal": "ready"}}])", {"unknown key \"equal\""}},
        FailCase{"UnknownStep", R"([{"wait": 1}])", {"step 1 {\"wait\":1}", "unknown step"}},
        FailCase{"UnknownExpectation", R"([{"expect": {"colour": "/C"}}])", {"unknown expectation"}},
        FailCase{"LoadOutsideTheBuild", R"([{"load": 3}])", {"a scene load failed", "build index 3"}},
        FailCase{"ServiceKeys", R"([{"promoPopup": "openApp"}])", {"promoPopup", "no promotion popup is open"}},
        FailCase{"Requests", R"([{"expect": {"requests": 5}}])", {"requests", "HTTP requests", "5"}},
        // Numbers out of range are refused by name, never wrapped or cut.
        FailCase{"FramesBeyondInt", R"([{"frames": 2147483648}])",
                 {"step 1", "\"frames\" takes a whole number from 0 to 2147483647, found 2147483648"}},
        FailCase{"NegativeFrames", R"([{"frames": -1}])", {"\"frames\" takes a whole number from 0"}},
        FailCase{"FractionOfFrames", R"([{"frames": 1.5}])", {"\"frames\" takes a whole number, found 1.5"}},
        FailCase{"SecondsBeyondAnyRun", R"([{"seconds": 1e30}])", {"\"seconds\" takes a number from 0", "1e+30"}},
        FailCase{"LoadBeyondInt", R"([{"load": 99999999999}])",
                 {"\"load\" takes a whole number from 0 to 2147483647, found 99999999999"}},
        FailCase{"TinyStepDt", R"([{"frames": 1, "dt": 1e-30}])", {"\"dt\" takes seconds from 0.0001 to 1, found 1e-30"}},
        FailCase{"AxisBeyondFloat", R"([{"axis": "Horizontal", "value": 1e300}])", {"\"value\" takes a number"}},
        FailCase{"StoreFloatBeyondFloat", R"([{"store": {"float": {"Fuel": 1e39}}}])", {"store float Fuel", "1e+39"}}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

// Errors are expected to name the file that is at fault, which is not always the scenario passed
// in: a bad scene in the build list is reported under the scene's own name.
TEST(ScenarioRunner, BrokenFilesAndHeadersAreFailuresNamingThem) {
  testing::TempFiles files;
  // The text ends inside the array, so parsing fails before any header or step is looked at.
  auto bad = files.write("bad.scenario.json", "{\"steps\": [");
  ScenarioResult r = runScenarioFile(bad, options());
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("bad.scenario.json: malformed JSON"), std::string::npos) << r.messages[0];

  // The returned path is not needed, because the scenario refers to the scene by its bare file
  // name.
  files.write("broken.json", R"({"name": "B", "nodes": [{"name": "X", "components": [{"type": "Nope"}]}]})");
  auto s = files.write("s.scenario.json", R"({"build": ["broken.json"], "steps": []})");
  r = runScenarioFile(s, options());
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("broken.json: node /X: unknown component type \"Nope\""), std::string::npos)
      << r.messages[0];

  // The echoed step must keep its keys as written, "text" before "equals". A JSON type that sorted
  // its keys would print them the other way round and fail this check.
  auto ordered = files.write("o.scenario.json", R"({"scene": {"name": "x"}, "steps": [
      {"expect": {"text": "/x", "equals": "a"}}]})");
  r = runScenarioFile(ordered, options());
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("step 1 {\"expect\":{\"text\":\"/x\",\"equals\":\"a\"}}"), std::string::npos) << r.messages[0];

  // Header numbers out of range, deep nesting, duplicate keys, a device as the file.
  struct Case {
    // text is the complete file and says is a fragment its message must contain. The seed limit is
    // the largest unsigned 64-bit value. In the duplicate case either list alone would be valid,
    // so only the repetition is wrong, and the 100000 brackets are balanced so that depth is the
    // only fault.
    std::string text, says;
  } cases[] = {
      {R"({"scene": {"name": "x"}, "fixedStep": 1e-30, "steps": []})", "\"fixedStep\" takes seconds from 0.0001 to 1"},
      {R"({"scene": {"name": "x"}, "dt": 5, "steps": []})", "\"dt\" takes seconds from 0.0001 to 1, found 5"},
      {R"({"scene": {"name": "x"}, "seed": -1, "steps": []})", "\"seed\" takes a whole number from 0 to 18446744073709551615"},
      {R"({"scene": {"name": "x", "settings": {"fixedStep": 1e-30}}, "steps": []})",
       "settings \"fixedStep\": must be from 0.0001 to 1 seconds"},
      {R"({"scene": {"name": "x"}, "steps": [{"frames": 1}], "steps": []})", "the key \"steps\" appears twice"},
      {R"({"scene": {"name": "x"}, "steps": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "nested deeper than 600 levels"},
  };
  for (auto& c : cases) {
    // The same file is overwritten on each pass, so the text must be written before each run.
    auto f = files.write("h.scenario.json", c.text);
    r = runScenarioFile(f, options());
    EXPECT_FALSE(r.passed);
    ASSERT_FALSE(r.messages.empty());
    EXPECT_NE(r.messages[0].find(c.says), std::string::npos) << r.messages[0];
    // The scenario file must be named as well, whether the fault lies in its header, its inline
    // scene settings or its syntax.
    EXPECT_NE(r.messages[0].find("h.scenario.json"), std::string::npos) << r.messages[0];
  }
  // Reading this device never reaches an end, so the runner has to refuse it by file type before
  // trying to load it. The whole message is compared here, not just a fragment.
  r = runScenarioFile("/dev/zero", options());
  ASSERT_FALSE(r.messages.empty());
  EXPECT_EQ(r.messages[0], "/dev/zero: is not a regular file (a device, FIFO or socket)");

  // "step" is a near miss for "steps". Were unknown header keys ignored, the scenario would run
  // nothing and could appear to pass.
  r = runScenario(Json::parse(R"({"scene": {"name": "x"}, "step": []})"), "h.scenario.json", options());
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("unknown header key \"step\""), std::string::npos) << r.messages[0];
}

// The first scenario gives no "scene", so it must begin in Menu at index 0. It then loads Career
// by index 1 and returns to Menu by scene name, which shows that both forms lead to the same build
// list.
TEST(ScenarioRunner, BuildListLoadsByIndexAndNameAndTheSceneDefaultsToTheFirst) {
  testing::TempFiles files;
  files.write("menu.json", R"({"name": "Menu", "nodes": [{"name": "M"}]})");
  files.write("career.json", R"({"name": "Career", "nodes": [{"name": "C"}]})");
  auto s = files.write("s.scenario.json", R"({"build": ["menu.json", "career.json"], "steps": [
      {"expect": {"scene": "Menu"}}, {"expect": {"buildIndex": 0}},
      {"load": 1}, {"expect": {"scene": "Career"}}, {"expect": {"exists": "/C", "equals": true}},
      {"load": "Menu"}, {"expect": {"buildIndex": 0}}]})");
  ScenarioResult r = runScenarioFile(s, options());
  EXPECT_TRUE(r.passed) << (r.messages.empty() ? "" : r.messages[0]);

  // Here "scene" holds a file name from the list, not a scene name, and the run must start with
  // that entry's index, 1, instead of -1 or 0.
  auto t = files.write("t.scenario.json",
                       R"({"build": ["menu.json", "career.json"], "scene": "career.json", "steps": [
      {"expect": {"buildIndex": 1}}]})");
  r = runScenarioFile(t, options());
  EXPECT_TRUE(r.passed) << (r.messages.empty() ? "" : r.messages[0]);
}

}  // namespace
}  // namespace truck
