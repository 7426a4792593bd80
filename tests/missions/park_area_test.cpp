// The parking space: parked while two or more "Trailer" markers are inside;
// green with the log line and the result panel on every entry that leaves
// two or more inside, red once one or none is left.
#include "missions/park_area.h"

#include "missions/mission_manager.h"
#include "missions_fixture.h"
#include "platform/physics/box_collider.h"
#include "platform/media/mesh_renderer.h"

namespace truck {
namespace {

// The fixture's park material glows blue before anything colours it, so reading kBlue back means
// no colour has been set yet.
const Color kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1}, kRed{1, 0, 0, 1};

// The enter and exit handlers are called by hand instead of moving bodies through the physics, so
// each test decides exactly which markers come and go, and in what order.
class Parking : public testing::MissionsFixture {
 protected:
  void SetUp() override {
    MissionManager::selectedMission = 0;
    loadBuild(1);
    frames(1);
    // The scene's nodes own these colliders. The plain pointers are good only while that scene is
    // loaded.
    for (int i = 0; i < 3; ++i) markers.push_back(&marker("Marker" + std::to_string(i), "Trailer"));
  }
  Collider& marker(std::string name, std::string tag) {
    SceneNode& n = scene().createNode(std::move(name));
    n.setTag(std::move(tag));
    return n.add<BoxCollider>();
  }
  ParkArea& park() { return get<ParkArea>("/MissionA/Park"); }
  // Reads the material the renderer draws with, not sharedMaterial: a colour set by the parking
  // space does not show in the shared one.
  Color glow() { return get<MeshRenderer>("/MissionA/Park").drawnMaterial()->emission; }
  // Counts over the whole log, so the number grows through a test; each test starts from a runtime
  // of its own.
  int parkedLines() { return rt->log().count("Park Edildi"); }
  bool resultShown() { return active("/Canvas/Result/Panel"); }
  std::vector<Collider*> markers;
};

TEST_F(Parking, OneMarkerInsideChangesNothingYet) {
  park().onTriggerEnter(*markers[0]);
  EXPECT_EQ(park().triggerCount, 1);
  EXPECT_FALSE(park().IsParked());
  EXPECT_EQ(glow(), kBlue);
  EXPECT_EQ(parkedLines(), 0);
  EXPECT_FALSE(resultShown());
  EXPECT_EQ(store().getInt("coin"), 0);
}

// The steps form one story, each starting from the count the last one left. The prize is paid on
// entries that leave two or more inside, which are steps 2, 3 and 6, so the coins end at 3 x 1500
// = 4500.
TEST_F(Parking, CountsColoursAndResultsAsMarkersComeAndGo) {
  struct Step {
    bool enter;
    int marker;
    int count;
    Color glow;
    int lines;  // "Park Edildi" so far
    int coins;  // every result pays the prize of 1500
  } steps[] = {
      {true, 0, 1, kBlue, 0, 0},       {true, 1, 2, kGreen, 1, 1500},   // parked
      {true, 2, 3, kGreen, 2, 3000},                                    // a third: the result again
      {false, 2, 2, kGreen, 2, 3000},                                   // 3 to 2 stays green
      {false, 1, 1, kRed, 2, 3000},    {true, 1, 2, kGreen, 3, 4500},   // back in: green and the result
      {false, 1, 1, kRed, 3, 4500},    {false, 0, 0, kRed, 3, 4500},
  };
  int i = 0;
  for (auto& s : steps) {
    s.enter ? park().onTriggerEnter(*markers[s.marker]) : park().onTriggerExit(*markers[s.marker]);
    EXPECT_EQ(park().triggerCount, s.count) << "step " << i;
    EXPECT_EQ(park().IsParked(), s.count >= 2) << "step " << i;
    EXPECT_EQ(glow(), s.glow) << "step " << i;
    EXPECT_EQ(parkedLines(), s.lines) << "step " << i;
    EXPECT_EQ(store().getInt("coin"), s.coins) << "step " << i;
    ++i;
  }
  EXPECT_TRUE(resultShown());
}

// The tag has to match exactly: a lower-case letter or a trailing space is enough to be ignored.
TEST_F(Parking, OtherTagsAreIgnored) {
  for (const char* tag : {"Chassis", "Untagged", "trailer", "Trailer "}) {
    Collider& other = marker(std::string("Other ") + tag, tag);
    park().onTriggerEnter(other);
    // Two entries against one exit: if the tag were counted, the second entry would turn the space
    // green and the count would end at 1 instead of 0.
    park().onTriggerEnter(other);
    park().onTriggerExit(other);
  }
  EXPECT_EQ(park().triggerCount, 0);
  EXPECT_EQ(glow(), kBlue);
  EXPECT_EQ(parkedLines(), 0);
}

TEST_F(Parking, ColourGoesOnEachListedRenderersOwnMaterial) {
  // Three renderers use the same material file but the parking space lists two, so a colour
  // written to the shared material would show up on the third.
  load(R"({"name": "Glow", "nodes": [
    {"name": "A", "components": [{"type": "MeshRenderer", "material": "park_glow.json"}]},
    {"name": "B", "components": [{"type": "MeshRenderer", "material": "park_glow.json"}]},
    {"name": "Unlisted", "components": [{"type": "MeshRenderer", "material": "park_glow.json"}]},
    {"name": "Park", "components": [{"type": "ParkArea", "meshRenderers": ["/A#MeshRenderer", "/B#MeshRenderer"]}]}
  ]})");
  get<ParkArea>("/Park").SetMaterialColor(kGreen);
  EXPECT_EQ(get<MeshRenderer>("/A").drawnMaterial()->emission, kGreen);
  EXPECT_EQ(get<MeshRenderer>("/B").drawnMaterial()->emission, kGreen);
  EXPECT_EQ(get<MeshRenderer>("/Unlisted").drawnMaterial()->emission, kBlue);
  EXPECT_EQ(get<MeshRenderer>("/A").sharedMaterial->emission, kBlue);
}

}  // namespace
}  // namespace truck
