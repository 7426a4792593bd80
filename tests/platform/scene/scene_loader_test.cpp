/*
 * Writes small JSON scenes, templates and assets to a temporary folder, loads them and checks the
 * nodes, fields, links and events that result, or the message of the refusal. Probe is the
 * component most files fill: its describe() names the fields and operations a file may use, and
 * its heard list records what events called. The fixture registers it before any load. load()
 * builds a scene beside the running one and steps no frame, while run() replaces the running scene
 * and steps one, which starts the components. Broken files go through one table of cases and a
 * shared test body.
 */
#include "platform/scene/scene_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/media/material.h"
#include "platform/media/picture.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene_node_array.h"
#include "platform/ui/text_label.h"
#include "platform/ui/toggle.h"
#include "platform/scene/event.h"
#include "platform/temp_files.h"

namespace truck {
namespace {

// A component with a field of every kind a scene file can fill.
class Probe : public GameScript {
 public:
  // The plain defaults differ from the values the field test writes, so a key that was read but
  // not applied fails its check.
  int count = 0;
  float speed = 0;
  bool on = false;
  std::string label;
  Vec2 size{0.f};
  Vec3 offset{0.f};
  Color tint{0.f};
  std::vector<int> numbers;
  Link<SceneNode> target;
  Link<TextLabel> text;
  std::vector<Link<SceneNode>> stops;
  Event onFire;
  Asset<SceneNodeArray> roster;
  Asset<Material> material;
  // Same type as material, but the field test fills it from an object written in place where
  // material gets a file path, so both ways of giving an asset are covered.
  Asset<Material> look;
  Asset<Picture> picture;
  // What the operations received, in order.
  std::vector<std::string> heard;

  // The three operations differ in parameter: none, a string and a boolean. Each leaves a distinct
  // text in heard, so a test can check the call, its argument and its order in one comparison.
  void fire() { heard.push_back("fire"); }
  void named(std::string s) { heard.push_back("named " + s); }
  void flag(bool b) { heard.push_back(b ? "flag on" : "flag off"); }
  // These strings are what a file may write as keys, and load errors quote them. An event's "call"
  // is looked up among the names given to call(), so "explode" is refused; the argument has to
  // suit the operation's parameter, so "flag" with 3 is refused with a message that asks for a
  // boolean.
  void describe(Describer& d) override {
    d.field("count", count)
        .field("speed", speed)
        .field("on", on)
        .field("label", label)
        .field("size", size)
        .field("offset", offset)
        .field("tint", tint)
        .field("numbers", numbers)
        .field("target", target)
        .field("text", text)
        .field("stops", stops)
        .field("onFire", onFire)
        .field("roster", roster)
        .field("material", material)
        .field("look", look)
        .field("picture", picture)
        .call("fire", &Probe::fire)
        .call("named", &Probe::named)
        .call("flag", &Probe::flag);
  }
};

class SceneLoaderTest : public ::testing::Test {
 protected:
  // The files below use "type": "Probe", which is an unknown component type until this has run.
  // The interface types such as Button and TextLabel need no registration here.
  SceneLoaderTest() { rt.types().add<Probe>("Probe"); }
  std::unique_ptr<Scene> load(const std::string& rel) {
    // Shares the runtime's asset store but leaves the running scene alone. The caller owns the
    // result, so two scenes can be alive at once, which the asset sharing test depends on.
    return loadSceneFile(rt, rt.scenes().assets(), files.path(rel));
  }
  // Loads into the running game and steps one frame.
  Scene& run(const std::string& rel) {
    // The frame is needed by tests that look at started components or use events as in a running
    // game. The returned reference ends with the next load.
    rt.scenes().loadFileNow(files.path(rel));
    rt.frame(0.02f);
    return rt.scene();
  }
  // Takes node objects separated by commas and supplies the outer object. The name "Test" is what
  // the error test later looks for to see that the old scene survived.
  static std::string scene(const std::string& nodes) {
    return R"({"name": "Test", "nodes": [)" + nodes + "]}";
  }
  Runtime rt;
  testing::TempFiles files;
};

TEST_F(SceneLoaderTest, ReadsEveryKindOfFieldAndForwardLinks) {
  files.write("roster.json", R"({"type": "SceneNodeArray", "array": ["trucks/a.json", "trucks/b.json"]})");
  files.write("trucks/a.json", R"({"name": "A"})");
  files.write("trucks/b.json", R"({"name": "B"})");
  files.write("looks/red.json", R"({"color": [1, 0, 0, 1], "emission": [0.5, 0, 0]})");
  // Text instead of image data is enough, because loading the field records the file without
  // decoding it. The file still has to exist: a missing picture is an error.
  files.write("icons/lock.png", "not decoded by the loader");
  // Node P links to /Later/Leaf, which comes after it in the file, so links can be resolved only
  // once the nodes exist. "#TextLabel" after a path picks a component on that node instead of the
  // node itself.
  files.write("s.json", scene(R"(
    {"name": "P", "components": [{"type": "Probe", "count": 3, "speed": 2.5, "on": true, "label": "hi",
      "size": [4, 5], "offset": [1, 2, 3], "tint": [0.1, 0.2, 0.3], "numbers": [7, 8],
      "target": "/Later/Leaf", "text": "/Later/Leaf#TextLabel", "stops": ["/Later", "/Later/Leaf", null],
      "onFire": [{"target": "/P#Probe", "call": "named", "arg": "x"}],
      "roster": "roster.json", "material": "looks/red.json", "picture": "icons/lock.png",
      "look": {"color": [0, 1, 0]}}]},
    {"name": "Later", "children": [{"name": "Leaf", "components": [{"type": "TextLabel", "text": "t"}]}]})"));
  auto s = load("s.json");
  auto* p = s->findNode("/P")->get<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->count, 3);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_TRUE(p->on);
  EXPECT_EQ(p->label, "hi");
  EXPECT_EQ(p->size, Vec2(4, 5));
  EXPECT_EQ(p->offset, Vec3(1, 2, 3));
  // The file gives three numbers, and the fourth component becomes 1. The member's default is
  // built from 0, so the 1 has to come from the load.
  EXPECT_EQ(p->tint, Color(0.1f, 0.2f, 0.3f, 1.f));
  EXPECT_EQ(p->numbers, (std::vector<int>{7, 8}));
  SceneNode* leaf = s->findNode("/Later/Leaf");
  EXPECT_EQ(p->target.get(), leaf);
  EXPECT_EQ(p->text.get(), leaf->get<TextLabel>());
  ASSERT_EQ(p->stops.size(), 3u);
  EXPECT_EQ(p->stops[0].get(), s->findNode("/Later"));
  // A null in a list of links keeps its place as an empty link, which is why the list has three
  // entries and not two.
  EXPECT_FALSE(p->stops[2]);
  ASSERT_TRUE(p->roster);
  ASSERT_EQ(p->roster->size(), 2u);
  EXPECT_EQ((*p->roster.data)[1]->name(), "B");
  // Roster entries are templates, not nodes of the scene that names the roster.
  EXPECT_TRUE((*p->roster.data)[0]->isTemplate());
  EXPECT_EQ(p->material->color, Color(1, 0, 0, 1));
  EXPECT_EQ(p->material->emission, Color(0.5f, 0, 0, 1));
  EXPECT_EQ(p->look->color, Color(0, 1, 0, 1));
  // Writing the field back gives the full value, including the emission the file left out, which
  // appears with its default of 0, 0, 0, 1.
  EXPECT_EQ(writeField(*p, "look")->dump(), R"({"color":[0.0,1.0,0.0,1.0],"emission":[0.0,0.0,0.0,1.0]})");
  EXPECT_EQ(std::filesystem::path(p->picture->file), files.path("icons/lock.png"));
  // The event was filled from the file, so invoking it shows that target, operation and stored
  // argument were all bound: "x" reaches named() and is heard as "named x".
  p->onFire.invoke();
  EXPECT_EQ(p->heard, (std::vector<std::string>{"named x"}));
}

TEST_F(SceneLoaderTest, NodeDefaultsPlacementAndNthChildPaths) {
  // Siblings may share a name; "[1]" counts from zero among them, so /Root/Slot[1] is the second
  // Slot, the inactive one. All of Root's children are called Slot, so it is child(1) as well.
  files.write("s.json", scene(R"(
    {"name": "Root", "tag": "Finish", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "children": [{"name": "Slot"}, {"name": "Slot", "active": false}, {"name": "Slot"}]},
    {"name": "Plain", "components": [{"type": "Probe", "target": "/Root/Slot[1]", "enabled": false}]})"));
  auto s = load("s.json");
  SceneNode* root = s->findNode("/Root");
  EXPECT_EQ(root->tag(), "Finish");
  EXPECT_EQ(root->transform().localPosition(), Vec3(1, 2, 3));
  // Rotation is written in degrees per axis, so [0, 90, 0] reads back as 90 on y, with a little
  // room for rounding.
  EXPECT_NEAR(root->transform().localEulerAngles().y, 90.f, 1e-3);
  EXPECT_EQ(root->transform().localScale(), Vec3(2));
  SceneNode* plain = s->findNode("/Plain");
  // Plain gives no tag, position or scale, so these lines fix the defaults: "Untagged", active, at
  // the origin, with a scale of one.
  EXPECT_EQ(plain->tag(), "Untagged");
  EXPECT_TRUE(plain->activeSelf());
  EXPECT_EQ(plain->transform().localPosition(), Vec3(0));
  EXPECT_EQ(plain->transform().localScale(), Vec3(1));
  EXPECT_EQ(plain->get<Probe>()->target.get(), root->child(1));
  EXPECT_FALSE(root->child(1)->activeSelf());
  // "enabled" is accepted although Probe::describe() does not declare it, and it affects the
  // component alone: the node Plain stays active.
  EXPECT_FALSE(plain->get<Probe>()->enabled());
}

// Every broken file is refused with one message naming the file, the node
// and the field, and the running scene stays as it was.
struct BrokenCase {
  // Also becomes the name of the test in the output, so it has to be unique in the table and made
  // of letters and digits.
  const char* name;
  // Pairs of relative path and content. The test loads s.json, so each case needs one; the others
  // are files that it refers to.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> mentions;  // parts the message must hold
};

class SceneLoaderErrors : public SceneLoaderTest, public ::testing::WithParamInterface<BrokenCase> {};

// Runs once for each row of the table below. A valid scene is made the running one first, so that
// there is something a failed load could damage.
TEST_P(SceneLoaderErrors, RefusedWithOneMessageAndNothingLoaded) {
  const BrokenCase& c = GetParam();
  for (auto& [rel, text] : c.files) files.write(rel, text);
  files.write("good.json", scene(R"({"name": "Stays"})"));
  rt.scenes().loadFileNow(files.path("good.json"));
  rt.frame(0.02f);
  try {
    rt.scenes().loadFileNow(files.path("s.json"));
    // Leaves the test at once, since the checks below mean nothing after a successful load. An
    // exception of another type is not caught here and fails the test too.
    FAIL() << "loaded a broken file";
  } catch (const SceneLoadError& e) {
    std::string m = e.what();
    // Parts are searched for separately, so their order and the wording between them stay free.
    // The whole message is printed when one is missing, and the loop goes on to report the others.
    for (auto& part : c.mentions) EXPECT_NE(m.find(part), std::string::npos) << "missing \"" << part << "\" in: " << m;
  }
  EXPECT_EQ(rt.scene().name(), "Test");
  // The name alone could match another scene made by scene(); the node Stays exists only in
  // good.json.
  EXPECT_NE(rt.scene().findNode("/Stays"), nullptr);
}

// Stops in the middle of the Probe object so that a case can add its own fields. The case then
// closes component, component list, B, children, A, node list and file with "}]}]}]}" in that
// order. B sits under A so that messages have to give the full path /A/B.
const std::string kProbe = R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Probe", )";

// A node nested `levels` deep through "children".
std::string nestedNodes(int levels) {
  // Each level adds an object and an array to the JSON, and one node to the tree. 280 levels make
  // 563 nested JSON values, below the limit of 600, but 281 nested nodes, above the limit of 256,
  // so the node limit answers. 15000 levels make 30003 and meet the JSON limit first.
  std::string s;
  for (int i = 0; i < levels; ++i) s += R"({"name": "n", "children": [)";
  s += R"({"name": "leaf"})";
  for (int i = 0; i < levels; ++i) s += "]}";
  return "{\"nodes\": [" + s + "]}";
}

// Thirty small templates, each copying the next one twice: 2^30 nodes.
std::vector<std::pair<std::string, std::string>> templateBomb() {
  std::vector<std::pair<std::string, std::string>> files = {{"s.json", R"({"nodes": [{"name": "R", "template": "t0.json"}]})"}};
  // t0.json to t28.json each name the next file twice and t29.json ends the chain, so file t(i)
  // would be copied 2^i times. No file names itself or an earlier one, so the check for a template
  // copying itself cannot stop this; the limit on the number of nodes has to.
  for (int i = 0; i < 30; ++i) {
    std::string next = "t" + std::to_string(i + 1) + ".json";
    files.push_back({"t" + std::to_string(i) + ".json",
                     i == 29 ? R"({"name": "T"})"
                             : R"({"name": "T", "children": [{"template": ")" + next + R"("}, {"template": ")" + next +
                                   R"("}]})"});
  }
  return files;
}

// Each row gives a name, the files and the parts its message must hold. Neighbouring rows often
// hit different checks: 1e309 is too large for a double and fails as malformed JSON, while 1e300
// parses and is refused later, with node and key, because it does not fit a float. 2147483648 is
// one more than the largest 32-bit int. The huge label holds 200000 digits, and its message has to
// show the start followed by "...". The function at the end turns the row's name into the test's
// name.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneLoaderErrors,
    ::testing::Values(
        BrokenCase{"MalformedJson", {{"s.json", "{\"name\": \"x\", \"nodes\": [ {\"name\": }"}},
                   {"s.json", "malformed JSON", "line 1"}},
        BrokenCase{"NumberBeyondDouble", {{"s.json", R"({"name": "x", "nodes": [{"name": "A", "position": [1e309, 0, 0]}]})"}},
                   {"s.json", "malformed JSON", "1e309"}},
        BrokenCase{"NotAnObject", {{"s.json", "[1, 2]"}}, {"s.json", "a scene file is an object"}},
        BrokenCase{"UnknownSceneKey", {{"s.json", R"({"name": "x", "nodez": []})"}}, {"s.json", "\"nodez\""}},
        BrokenCase{"UnknownSetting", {{"s.json", R"({"name": "x", "settings": {"gravity": 1}})"}},
                   {"s.json", "\"gravity\""}},
        BrokenCase{"NodeWithoutName", {{"s.json", R"({"nodes": [{"tag": "x"}]})"}}, {"s.json", "needs a \"name\""}},
        BrokenCase{"UnknownNodeKey", {{"s.json", R"({"nodes": [{"name": "A", "children": [{"name": "B", "postion": [1,2,3]}]}]})"}},
                   {"s.json", "node /A/B", "\"postion\""}},
        BrokenCase{"WrongPlacement", {{"s.json", R"({"nodes": [{"name": "A", "position": [1, 2]}]})"}},
                   {"s.json", "node /A", "\"position\"", "expected 3 numbers"}},
        BrokenCase{"UnknownComponentType", {{"s.json", R"({"nodes": [{"name": "A", "components": [{"type": "Nope"}]}]})"}},
                   {"s.json", "node /A", "unknown component type \"Nope\""}},
        BrokenCase{"AssetTypeAsComponent",
                   {{"s.json", R"({"nodes": [{"name": "A", "components": [{"type": "SceneNodeArray"}]}]})"}},
                   {"s.json", "node /A", "not a component"}},
        BrokenCase{"UnknownField", {{"s.json", "{\"nodes\": [" + kProbe + R"("cuont": 1}]}]}]})"}},
                   {"s.json", "node /A/B", "component Probe", "field \"cuont\"", "count"}},
        BrokenCase{"WrongValueKind", {{"s.json", "{\"nodes\": [" + kProbe + R"("count": "three"}]}]}]})"}},
                   {"s.json", "node /A/B", "component Probe", "field \"count\"", "whole number"}},
        BrokenCase{"WrongListItem", {{"s.json", "{\"nodes\": [" + kProbe + R"("numbers": [1, true]}]}]}]})"}},
                   {"s.json", "field \"numbers\"", "item 1"}},
        BrokenCase{"LinkToNothing", {{"s.json", "{\"nodes\": [" + kProbe + R"("target": "/A/C"}]}]}]})"}},
                   {"s.json", "node /A/B", "field \"target\"", "/A/C leads to no node"}},
        BrokenCase{"LinkToMissingComponent", {{"s.json", "{\"nodes\": [" + kProbe + R"("text": "/A#TextLabel"}]}]}]})"}},
                   {"s.json", "field \"text\"", "/A#TextLabel"}},
        BrokenCase{"EventWithoutOperation",
                   {{"s.json", "{\"nodes\": [" + kProbe + R"("onFire": [{"target": "/A/B#Probe", "call": "explode"}]}]}]}]})"}},
                   {"s.json", "field \"onFire\"", "no operation explode"}},
        BrokenCase{"EventArgOfWrongKind",
                   {{"s.json", "{\"nodes\": [" + kProbe + R"("onFire": [{"target": "/A/B", "call": "flag", "arg": 3}]}]}]}]})"}},
                   {"s.json", "field \"onFire\"", "boolean"}},
        BrokenCase{"MissingTemplate", {{"s.json", R"({"nodes": [{"name": "Yard", "children": [{"template": "trucks/none.json"}]}]})"}},
                   {"s.json", "node /Yard/", "trucks/none.json", "no such file"}},
        BrokenCase{"BrokenTemplate",
                   {{"s.json", R"({"nodes": [{"name": "T", "template": "t.json"}]})"},
                    {"t.json", R"({"name": "T", "components": [{"type": "Probe", "speed": "fast"}]})"}},
                   {"s.json", "node /T", "t.json", "component Probe", "field \"speed\""}},
        BrokenCase{"TemplateLinkOutsideItself",
                   {{"s.json", R"({"nodes": [{"name": "T", "template": "t.json"}, {"name": "Other"}]})"},
                    {"t.json", R"({"name": "T", "components": [{"type": "Probe", "target": "/Other"}]})"}},
                   {"t.json", "field \"target\"", "/Other leads to no node"}},
        BrokenCase{"TemplateOfItself", {{"s.json", R"({"nodes": [{"name": "T", "template": "t.json"}]})"},
                                        {"t.json", R"({"name": "T", "children": [{"template": "t.json"}]})"}},
                   {"s.json", "t.json", "copy of itself"}},
        BrokenCase{"ChildrenBesideTemplate",
                   {{"s.json", R"({"nodes": [{"template": "t.json", "children": []}]})"}, {"t.json", R"({"name": "T"})"}},
                   {"s.json", "\"children\" beside \"template\""}},
        BrokenCase{"MissingAsset", {{"s.json", "{\"nodes\": [" + kProbe + R"("roster": "none.json"}]}]}]})"}},
                   {"s.json", "field \"roster\"", "none.json", "no such file"}},
        BrokenCase{"AssetOfUnknownType",
                   {{"s.json", "{\"nodes\": [" + kProbe + R"("roster": "r.json"}]}]}]})"}, {"r.json", R"({"type": "Roster"})"}},
                   {"s.json", "field \"roster\"", "r.json", "unknown data asset type \"Roster\""}},
        BrokenCase{"AssetOfOtherType",
                   {{"s.json", "{\"nodes\": [" + kProbe + R"("roster": "m.json"}]}]}]})"}, {"m.json", R"({"color": [1, 1, 1]})"}},
                   {"s.json", "field \"roster\"", "not of the field's type"}},
        BrokenCase{"TemplateWhereAssetExpected",
                   {{"s.json", "{\"nodes\": [" + kProbe + R"("roster": "t.json"}]}]}]})"}, {"t.json", R"({"name": "T"})"}},
                   {"s.json", "field \"roster\"", "node template, not a data asset"}},
        BrokenCase{"MissingPicture", {{"s.json", "{\"nodes\": [" + kProbe + R"("picture": "icons/x.png"}]}]}]})"}},
                   {"s.json", "field \"picture\"", "icons/x.png", "no such file"}},
        BrokenCase{"BrokenRosterEntry",
                   {{"s.json", "{\"nodes\": [" + kProbe + R"("roster": "r.json"}]}]}]})"},
                    {"r.json", R"({"type": "SceneNodeArray", "array": ["gone.json"]})"}},
                   {"s.json", "field \"roster\"", "r.json", "field \"array\"", "gone.json"}},
        // Hostile and careless files: refused within limits, never crashing or hanging.
        BrokenCase{"NestedBeyondTheJsonLimit", {{"s.json", nestedNodes(15000)}},
                   {"s.json", "nested deeper than 600 levels at /nodes/0/children/0/", "/..."}},
        BrokenCase{"NodesNestedBeyondTheirLimit", {{"s.json", nestedNodes(280)}},
                   {"s.json", "node /n/n/n/", "nodes nested deeper than 256 levels"}},
        BrokenCase{"WrongKindNestedDeep",
                   {{"s.json", "{\"nodes\": [" + kProbe + "\"count\": " + std::string(100000, '[') +
                                   std::string(100000, ']') + "}]}]}]}"}},
                   {"s.json", "nested deeper than 600 levels"}},
        BrokenCase{"WrongKindHuge",
                   {{"s.json", "{\"nodes\": [" + kProbe + "\"label\": [" + std::string(200000, '1').insert(0, "\"") +
                                   "\"]}]}]}]}"}},
                   {"s.json", "field \"label\"", "expected a string, found [\"1111111111", "...]"}},
        BrokenCase{"TemplateBomb", templateBomb(),
                   {"s.json", "node /R", "t0.json", "t1.json", "t5.json", "nodes (templates included)"}},
        BrokenCase{"TemplateThatIsADevice", {{"s.json", R"({"nodes": [{"name": "Z", "template": "/dev/zero"}]})"}},
                   {"s.json", "node /Z", "/dev/zero: is not a regular file"}},
        BrokenCase{"TinyFixedStep", {{"s.json", R"({"settings": {"fixedStep": 1e-30}})"}},
                   {"s.json", "settings \"fixedStep\"", "from 0.0001 to 1 seconds", "1e-30"}},
        BrokenCase{"HugeFixedStep", {{"s.json", R"({"settings": {"fixedStep": 30}})"}},
                   {"s.json", "settings \"fixedStep\"", "from 0.0001 to 1 seconds"}},
        BrokenCase{"PositionBeyondFloat", {{"s.json", R"({"nodes": [{"name": "A", "position": [1e300, 0, 0]}]})"}},
                   {"s.json", "node /A", "\"position\"", "1e+300 is out of range"}},
        BrokenCase{"ScaleBeyondFloat", {{"s.json", R"({"nodes": [{"name": "A", "scale": [1, 1e39, 1]}]})"}},
                   {"s.json", "node /A", "\"scale\"", "out of range"}},
        BrokenCase{"FloatFieldBeyondFloat", {{"s.json", "{\"nodes\": [" + kProbe + R"("speed": -1e39}]}]}]})"}},
                   {"s.json", "field \"speed\"", "out of range"}},
        BrokenCase{"IntegerThatDoesNotFit", {{"s.json", "{\"nodes\": [" + kProbe + R"("count": 2147483648}]}]}]})"}},
                   {"s.json", "field \"count\"", "2147483648 does not fit"}},
        BrokenCase{"WholeFloatThatDoesNotFit", {{"s.json", "{\"nodes\": [" + kProbe + R"("numbers": [1e30]}]}]}]})"}},
                   {"s.json", "field \"numbers\"", "does not fit"}},
        BrokenCase{"DuplicateKey", {{"s.json", R"({"nodes": [{"name": "A", "position": [1, 2, 3], "position": [0, 0, 0]}]})"}},
                   {"s.json", "the key \"position\" appears twice in one object at /nodes/0"}}),
    [](const ::testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.name); });

// Only regular files within the size cap are read; the rest are refused
// before a byte is read, so a FIFO cannot hang the load nor a device or a
// sparse giant fill memory.
TEST_F(SceneLoaderTest, FilesThatAreNoRegularFileOrTooLargeAreRefusedUnread) {
  std::filesystem::path fifo = files.path("fifo.json"), sparse = files.path("sparse.json");
  // Asserted because without the FIFO the first case would fail for the wrong reason, namely that
  // no such file exists.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  files.write("sparse.json", "{");
  // Grows the one-byte file to 100 GiB, which is 100 * 2^30 = 107374182400 bytes, the number
  // expected in the message. The added part is a hole and takes up hardly any disk space. The
  // limit of 67108864 is 64 MiB.
  std::filesystem::resize_file(sparse, 100ull << 30);
  // A folder with a name ending in .json shows that the kind of the file decides, not its name.
  std::filesystem::create_directories(files.path("folder.json"));
  struct Case {
    std::filesystem::path file;
    std::string says;
  } cases[] = {{fifo, "is not a regular file (a device, FIFO or socket)"},
               {"/dev/zero", "is not a regular file (a device, FIFO or socket)"},
               {sparse, "is 107374182400 bytes, more than the limit of 67108864"},
               {files.path("folder.json"), "is a folder, not a file"}};
  for (auto& c : cases) {
    try {
      loadSceneFile(rt, rt.scenes().assets(), c.file);
      // Records the failure but continues, so that one accepted file does not hide the results for
      // the other cases.
      ADD_FAILURE() << "loaded " << c.file;
    } catch (const SceneLoadError& e) {
      // Compares the whole text, unlike the table of broken files: the path as it was given, a
      // colon and the reason.
      EXPECT_EQ(std::string(e.what()), c.file.string() + ": " + c.says);
    }
  }
}

// The deepest tree the limits let through loads, links to its leaf, runs
// and is freed, also in the sanitizer build, whose frames are far larger.
TEST_F(SceneLoaderTest, TheDeepestTreeWithinTheLimitsLoadsRunsAndGoes) {
  // Wraps leaf in the given number of nodes called n, each one unit above its parent. The
  // positions add up, so the leaf's height later tells how many levels were really built and
  // placed.
  auto chain = [](int levels, const std::string& leaf) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += R"({"name": "n", "position": [0, 1, 0], "children": [)";
    s += leaf;
    for (int i = 0; i < levels; ++i) s += "]}";
    return s;
  };
  // 200 levels in the scene, then a copy of a template 56 levels deep: 256 in all.
  files.write("deep.json", chain(55, R"({"name": "Leaf", "components": [{"type": "Probe"}]})"));
  // Spells out the same 256 levels as a path: 200 scene nodes, then T, which is the template's
  // first n under another name, then the 54 n's left of its 55, then Leaf.
  std::string leafPath;
  for (int i = 0; i < 200; ++i) leafPath += "/n";
  leafPath += "/T";
  for (int i = 0; i < 54; ++i) leafPath += "/n";
  leafPath += "/Leaf";
  // P comes after the deep chain and links to its far end, so resolving the link has to walk the
  // full depth and enter the template's copy.
  files.write("s.json", "{\"nodes\": [" + chain(200, R"({"template": "deep.json", "name": "T"})") +
                            R"(, {"name": "P", "components": [{"type": "Probe", "target": ")" + leafPath + R"("}]}]})");
  files.write("plain.json", R"({"nodes": [{"name": "P"}]})");
  Scene& scene = run("s.json");
  SceneNode* leaf = scene.findNode(leafPath);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(scene.findNode("/P")->get<Probe>()->target.get(), leaf);
  // 200 scene nodes and the 55 n's of the template each add 1, giving 255. T counts among the 55,
  // because the scene gives it a name but no position and the template's own is kept. Leaf adds
  // nothing.
  EXPECT_NEAR(leaf->transform().position().y, 255.f, 1e-3f);
  rt.frames(3, 0.02f);
  run("plain.json");  // the deep scene is freed
  // Asks the runtime for its scene again, because the reference taken before the second run()
  // belongs to the scene that has been freed.
  EXPECT_EQ(rt.scene().findNode(leafPath), nullptr);
}

TEST_F(SceneLoaderTest, TemplateCopiedTwiceLinksIntoEachCopy) {
  // Paths inside a template start at the template's own root, so /TruckA/Chassis is valid here
  // wherever the copy ends up and whatever it is called.
  files.write("trucks/a.json", R"({"name": "TruckA", "position": [0, 0, 5], "components": [
      {"type": "Probe", "target": "/TruckA/Chassis", "text": "/TruckA/Plate#TextLabel", "stops": ["/TruckA"]}],
    "children": [{"name": "Chassis", "tag": "Chassis"},
                 {"name": "Plate", "components": [{"type": "TextLabel", "text": "34 TR 34"}]}]})");
  // The first copy overrides name, position and tag, the second only its active state. Watcher
  // reaches into the second by its path in the scene, where the root still has the template's
  // name.
  files.write("s.json", scene(R"(
    {"name": "Yard", "children": [
      {"template": "trucks/a.json", "name": "First", "position": [10, 0, 0], "tag": "Player"},
      {"template": "trucks/a.json", "active": false}]},
    {"name": "Watcher", "components": [{"type": "Probe", "target": "/Yard/TruckA/Chassis"}]})"));
  Scene& s = run("s.json");
  // Two copies come from one loaded template; the file is not loaded again for the second.
  EXPECT_EQ(rt.scenes().assets().templateCount(), 1u);
  SceneNode* first = s.findNode("/Yard/First");
  SceneNode* second = s.findNode("/Yard/TruckA");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->tag(), "Player");
  // The position given beside "template" replaces the template's own and is not added to it: the z
  // of 5 is gone here, while the second copy keeps it.
  EXPECT_EQ(first->transform().localPosition(), Vec3(10, 0, 0));
  EXPECT_EQ(second->tag(), "Untagged");
  EXPECT_EQ(second->transform().localPosition(), Vec3(0, 0, 5));
  EXPECT_FALSE(second->activeSelf());
  for (SceneNode* copy : {first, second}) {
    auto* p = copy->get<Probe>();
    // Holds for First as well, where /TruckA no longer exists as a path. The links therefore have
    // to follow the copied nodes, not look the old names up again in the scene.
    EXPECT_EQ(p->target.get(), copy->findChild("Chassis"));
    EXPECT_EQ(p->text.get(), copy->findChild("Plate")->get<TextLabel>());
    EXPECT_EQ(p->stops[0].get(), copy);
    EXPECT_EQ(copy->findChild("Chassis")->tag(), "Chassis");
  }
  EXPECT_EQ(s.findNode("/Watcher")->get<Probe>()->target.get(), second->findChild("Chassis"));
  // The template itself stays outside the scene, its links into itself.
  SceneNode& tpl = rt.scenes().assets().templateNode(files.path("trucks/a.json"));
  EXPECT_TRUE(tpl.isTemplate());
  EXPECT_EQ(tpl.get<Probe>()->target.get(), tpl.findChild("Chassis"));
  // A frame has run by now and the copies belong to the scene, but a template's components are not
  // started.
  EXPECT_FALSE(tpl.get<Probe>()->started());
}

TEST_F(SceneLoaderTest, RosterTemplatesInstantiateAtRunTimeAndAssetsAreShared) {
  files.write("roster.json", R"({"type": "SceneNodeArray", "array": ["a.json"]})");
  files.write("a.json", R"({"name": "TruckA", "components": [{"type": "Probe", "target": "/TruckA/Seat"}],
                            "children": [{"name": "Seat"}]})");
  files.write("s.json", scene(R"({"name": "Loader", "components": [{"type": "Probe", "roster": "roster.json"}]},
                                 {"name": "Point", "position": [3, 0, 0]})"));
  Scene& s = run("s.json");
  // Takes a copy of the asset handle, so that its data pointer can be compared with the one in the
  // second scene below.
  auto roster = s.findNode("/Loader")->get<Probe>()->roster;
  // The second argument becomes the parent, so the copy appears under Point and its path begins
  // there.
  SceneNode& copy = s.instantiate(*(*roster.data)[0], s.findNode("/Point"));
  EXPECT_EQ(copy.path(), "/Point/TruckA");
  EXPECT_EQ(copy.get<Probe>()->target.get(), copy.findChild("Seat"));
  EXPECT_TRUE(copy.activeInHierarchy());
  // Components of a node made at run time start with a following frame, so started() is asked only
  // after this.
  rt.frame(0.02f);
  EXPECT_TRUE(copy.get<Probe>()->started());

  // A second scene naming the same files shares the loaded asset.
  auto other = load("s.json");
  EXPECT_EQ(other->findNode("/Loader")->get<Probe>()->roster.data, roster.data);
  EXPECT_EQ(rt.scenes().assets().templateCount(), 1u);
}

TEST_F(SceneLoaderTest, EventsCallOperationsAndSetActiveWithAndWithoutArguments) {
  // An event passes its own value unless the entry gives an "arg", which takes its place.
  // SetActive works on the node itself, and "named" is found on /P even without "#Probe".
  files.write("s.json", scene(R"(
    {"name": "P", "components": [{"type": "Probe"}]},
    {"name": "Panel", "active": false},
    {"name": "Open", "components": [{"type": "Button", "onClick": [
        {"target": "/Panel", "call": "SetActive", "arg": true},
        {"target": "/P#Probe", "call": "fire"},
        {"target": "/P", "call": "named", "arg": "bound"}]}]},
    {"name": "Switch", "components": [{"type": "Toggle", "onValueChanged": [
        {"target": "/Panel", "call": "SetActive"}, {"target": "/P", "call": "flag"}]}]},
    {"name": "Name", "components": [{"type": "InputField", "onEndEdit": [{"target": "/P#Probe", "call": "named"}]}]})"));
  Scene& s = run("s.json");
  auto* p = s.findNode("/P")->get<Probe>();
  SceneNode* panel = s.findNode("/Panel");
  // The three entries run in the order of the file: the panel opens, then fire() is heard, then
  // named() with "bound".
  s.findNode("/Open")->get<Button>()->press();
  EXPECT_TRUE(panel->activeSelf());
  // No "arg" is given here, so the toggle's state goes to both targets: true leaves the panel
  // open, false closes it, and flag() hears on and then off.
  s.findNode("/Switch")->get<Toggle>()->setIsOn(true);
  s.findNode("/Switch")->get<Toggle>()->setIsOn(false);
  EXPECT_FALSE(panel->activeSelf());
  // The finished text is the event's value and arrives as "named ali".
  s.findNode("/Name")->get<InputField>()->endEdit("ali");
  EXPECT_EQ(p->heard, (std::vector<std::string>{"fire", "named bound", "flag on", "flag off", "named ali"}));
}

TEST_F(SceneLoaderTest, ButtonPressesOnlyWhenInteractableAndActive) {
  files.write("s.json", scene(R"(
    {"name": "P", "components": [{"type": "Probe"}]},
    {"name": "B", "components": [{"type": "Button", "onClick": [{"target": "/P", "call": "fire"}]}]})"));
  Scene& s = run("s.json");
  auto* p = s.findNode("/P")->get<Probe>();
  auto* b = s.findNode("/B")->get<Button>();
  // The two conditions are tried one at a time: first not interactable on an active node, then
  // interactable on an inactive node. Each has to block the press alone.
  b->interactable = false;
  b->press();
  b->interactable = true;
  s.findNode("/B")->setActive(false);
  b->press();
  EXPECT_TRUE(p->heard.empty());
  s.findNode("/B")->setActive(true);
  b->press();
  // Exactly one call shows that the two blocked presses were dropped, not kept until the button
  // could be used again.
  EXPECT_EQ(p->heard.size(), 1u);
}

TEST_F(SceneLoaderTest, InlineSceneResolvesPathsFromItsFile) {
  files.write("sub/t.json", R"({"name": "T"})");
  Json doc = Json::parse(R"({"name": "Inline", "nodes": [{"template": "sub/t.json"}]})");
  // The document is already parsed, and the path only tells where it belongs: "sub/t.json" is
  // looked for beside it. The test does not write case.scenario.json.
  auto s = loadSceneJson(rt, rt.scenes().assets(), doc, files.path("case.scenario.json"));
  EXPECT_EQ(s->name(), "Inline");
  // A template used without a "name" keeps the name of its own root.
  EXPECT_NE(s->findNode("/T"), nullptr);
}

}  // namespace
}  // namespace truck
