// The trigger relay: only bodies whose collider carries a listed tag run
// the scene's enter and exit actions, every time.
#include "missions/trigger_event_system.h"

#include "missions_fixture.h"
#include "platform/physics/box_collider.h"

namespace truck {
namespace {

// The scene's own actions switch the Light node on at entry and off at exit, while the counters
// show how many times each event ran. Both views are needed, since switching on a light that is
// already on leaves no trace.
class Relay : public testing::MissionsFixture {
 protected:
  void SetUp() override {
    load(R"({"name": "Relay", "nodes": [
      {"name": "Gate", "components": [{"type": "TriggerEventSystem", "tagMask": ["Chassis", "Player"],
        "onBodyEnter": [{"target": "/Light", "call": "SetActive", "arg": true}],
        "onBodyExit": [{"target": "/Light", "call": "SetActive", "arg": false}]}]},
      {"name": "Light", "active": false}
    ]})");
    // These listeners run beside the actions from the scene and do not replace them; the argument
    // passed to them is not used.
    relay().onBodyEnter.addListener([this](const Json*) { ++entered; });
    relay().onBodyExit.addListener([this](const Json*) { ++left; });
  }
  TriggerEventSystem& relay() { return get<TriggerEventSystem>("/Gate"); }
  Collider& body(const std::string& tag) {
    SceneNode& n = scene().createNode("Body " + tag);
    n.setTag(tag);
    return n.add<BoxCollider>();
  }
  int entered = 0, left = 0;
};

TEST_F(Relay, ListedTagsRunTheActionsOthersAreIgnored) {
  struct Case {
    const char* tag;
    bool counts;
  } cases[] = {{"Chassis", true}, {"Player", true}, {"chassis", false}, {"Untagged", false}, {"", false}};
  for (auto& c : cases) {
    // The counters run on through all cases, so each case compares against its own starting
    // values.
    int e = entered, l = left;
    Collider& other = body(c.tag);
    relay().onTriggerEnter(other);
    EXPECT_EQ(entered - e, c.counts ? 1 : 0) << c.tag;
    if (c.counts) {
      EXPECT_TRUE(active("/Light"));
    }
    relay().onTriggerExit(other);
    EXPECT_EQ(left - l, c.counts ? 1 : 0) << c.tag;
    // Holds for every tag: a listed one has just switched the light off again, and an ignored one
    // did not switch it on.
    EXPECT_FALSE(active("/Light"));
  }
}

// Entries are not paired with exits, and a body that is already inside is not filtered out: a
// enters twice, b enters once and leaves once, giving 3 and 1.
TEST_F(Relay, EveryEntryAndExitIsRelayedOnItsOwn) {
  Collider& a = body("Chassis");
  Collider& b = body("Player");
  relay().onTriggerEnter(a);
  relay().onTriggerEnter(b);
  relay().onTriggerEnter(a);
  relay().onTriggerExit(b);
  EXPECT_EQ(entered, 3);
  EXPECT_EQ(left, 1);
}

TEST_F(Relay, EmptyMaskNeverRuns) {
  // An empty list lets nothing through; it does not mean that any tag will do.
  relay().tagMask.clear();
  for (const char* tag : {"Chassis", "Untagged", ""}) {
    relay().onTriggerEnter(body(tag));
    relay().onTriggerExit(body(tag));
  }
  EXPECT_EQ(entered, 0);
  EXPECT_EQ(left, 0);
  EXPECT_FALSE(active("/Light"));
}

}  // namespace
}  // namespace truck
