// The menu's mission list: one entry per mission with its lock derived from
// the completion flags, rebuilt on every enable; a locked entry ignores taps.
#include "missions/menu_mission_manager.h"

#include "missions/mission.h"
#include "missions/mission_button.h"
#include "missions/mission_manager.h"
#include "missions_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace truck {
namespace {

// Opens the menu's mission panel on the real menu scene and reads the entries it builds. The
// completion flags go into the store before the panel is enabled, because the locks are worked out
// during that build. The tests then read locks, texts and images from the entry nodes, enable the
// panel repeatedly to check the rebuild, and press entries to see whether a mission is chosen and
// its scene loaded.
constexpr const char* kLayout = "/Canvas/MissionPanel/Layout";
const char* kKeys[] = {"test.missionA", "test.missionB", "test.missionC", "test.missionD"};

class MissionList : public testing::MissionsFixture {
 protected:
  void openList() {
    node("/Canvas/MissionPanel").setActive(true);
    frames(1);
  }
  // The template is also named Entry and is the layout's first child, so mission i is found one
  // place later: mission 0 is Entry[1].
  std::string entry(int i) { return std::string(kLayout) + "/Entry[" + std::to_string(i + 1) + "]"; }
  MissionButton& button(int i) { return get<MissionButton>(entry(i)); }
  // Each entry's isLocked field is also compared with its visible Lock node, so the flag and the
  // picture can't drift apart unnoticed.
  std::vector<bool> locks() {
    std::vector<bool> out;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(button(i).isLocked, active(entry(i) + "/Lock")) << "entry " << i;
      out.push_back(button(i).isLocked);
    }
    return out;
  }
};

TEST_F(MissionList, LocksFollowTheCompletionFlags) {
  // An entry is open if it is the first, if its own mission is completed, or if the one before it
  // is. With flags 0, 0, 1, 0, entry 1 stays locked because mission 0 is not done, entry 2 opens
  // by its own flag, and entry 3 opens because mission 2 is done.
  struct Case {
    const char* what;
    std::vector<int> flags;
    std::vector<bool> locked;
  } cases[] = {
      {"fresh start", {0, 0, 0, 0}, {false, true, true, true}},
      {"two completed", {1, 1, 0, 0}, {false, false, false, true}},
      {"completed after a locked one", {0, 0, 1, 0}, {false, true, false, false}},
      {"a flag other than 1 is not completed", {2, 0, 0, 0}, {false, true, true, true}},
  };
  for (auto& c : cases) {
    rt = makeGameRuntime();
    for (int i = 0; i < 4; ++i)
      if (c.flags[i]) store().setInt(kKeys[i], c.flags[i]);
    loadBuild(0);
    openList();
    EXPECT_EQ(locks(), c.locked) << c.what;
  }
}

TEST_F(MissionList, EntriesShowCitiesPrizeTrailerAndIndex) {
  loadBuild(0);
  openList();
  EXPECT_EQ(text(entry(0) + "/Base"), "Base: Ankara");
  EXPECT_EQ(text(entry(0) + "/Destination"), "Destination: Izmir");
  struct Case {
    int entry;
    const char* reward;
  } rewards[] = {{0, "Reward: 1,500$"}, {1, "Reward: 2,500$"}, {2, "Reward: 0$"}, {3, "Reward: 1,234,567$"}};
  for (auto& r : rewards) EXPECT_EQ(text(entry(r.entry) + "/Reward"), r.reward);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(button(i).missionIndex, i);
    Mission* m = button(i).mission.get();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->missionKey, kKeys[i]);
    EXPECT_EQ(get<Image>(entry(i) + "/Trailer").sprite.data, m->trailerSprite.data);
  }
  // The comparison in the loop would also hold if both sprites were empty, so one entry must
  // really have an image.
  EXPECT_TRUE(get<Image>(entry(0) + "/Trailer").sprite);
}

TEST_F(MissionList, EveryEnableRebuildsTemplateAndOneEntryPerMission) {
  loadBuild(0);
  openList();
  store().setInt(kKeys[0], 1);
  for (int build = 0; build < 3; ++build) {
    node("/Canvas/MissionPanel").setActive(false);
    openList();
    SceneNode& layout = node(kLayout);
    // Five children are the template plus four missions. A rebuild that kept the old entries would
    // leave nine.
    ASSERT_EQ(layout.childCount(), 5u) << "build " << build;
    EXPECT_EQ(layout.child(0), &get<MissionButton>(std::string(kLayout) + "/Entry").node());
    EXPECT_FALSE(layout.child(0)->activeSelf());
    for (size_t i = 1; i < 5; ++i) EXPECT_TRUE(layout.child(i)->activeSelf());
  }
  // The flag written since the first build unlocked the second entry.
  EXPECT_EQ(locks(), (std::vector<bool>{false, false, true, true}));
}

// No frame runs between the two enables, so the second build has to replace the first one's
// entries within the same frame.
TEST_F(MissionList, TwoEnablesInOneFrameStillLeaveOneEntryPerMission) {
  loadBuild(0);
  SceneNode& panel = node("/Canvas/MissionPanel");
  panel.setActive(true);
  panel.setActive(false);
  panel.setActive(true);
  frames(1);
  EXPECT_EQ(node(kLayout).childCount(), 5u);
}

TEST_F(MissionList, TappingALockedEntryDoesNothing) {
  loadBuild(0);
  openList();
  get<Button>(entry(1)).press();
  frames(5);
  EXPECT_EQ(MissionManager::selectedMission, -1);
  EXPECT_FALSE(active("/LoadingManager/Panel"));
  EXPECT_EQ(scene().name(), "Menu");
}

TEST_F(MissionList, TappingAnUnlockedEntryChoosesItAndLoadsTheMissionScene) {
  store().setInt(kKeys[0], 1);
  loadBuild(0);
  openList();
  get<Button>(entry(1)).press();
  // The choice and the loading panel are checked straight after the press, while the scene change
  // is given frames to finish.
  EXPECT_EQ(MissionManager::selectedMission, 1);
  EXPECT_TRUE(active("/LoadingManager/Panel"));
  frames(5);
  EXPECT_EQ(scene().name(), "Mission");
  EXPECT_EQ(rt->scenes().activeSceneIndex(), 1);
}

}  // namespace
}  // namespace truck
