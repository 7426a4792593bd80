/*
 * Drives the loading panel inside a real runtime built from two small scene files. The fixture
 * loads the menu scene, runs a frame and keeps a pointer to the manager that registered itself as
 * the shared instance. The tests then follow that one manager through progress display, finished
 * and running loads, scene changes that bring a second manager, and the end of the runtime. The
 * last test covers the menu's own overlay and its quit button.
 */
#include "state/loading_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/registry.h"
#include "platform/scene/scene_loader.h"
#include "state/main_menu.h"

namespace truck {
namespace {

// Counts how often the panel is shown and hidden.
class PanelWatch : public GameScript {
 public:
  int shown = 0, hidden = 0;
  void onEnable() override { ++shown; }
  void onDisable() override { ++hidden; }
};

const std::filesystem::path kMinimal = std::filesystem::path(TRUCK_SOURCE_DIR) / "scenes/minimal";

class LoadingManagerTest : public ::testing::Test {
 protected:
  LoadingManagerTest() : rt(makeGameRuntime()) {
    // List order sets the build index: the menu is 0 and the level is 1, the numbers the tests
    // load by. Index 5 is therefore out of range.
    rt->scenes().setBuildFiles({kMinimal / "menu.json", kMinimal / "level.json"});
    rt->scenes().loadNow(0);
    rt->frame(0.02f);
    manager = LoadingManager::instance.get();
  }
  SceneNode& panel() { return *manager->panel; }

  std::unique_ptr<Runtime> rt;
  LoadingManager* manager = nullptr;
};

TEST_F(LoadingManagerTest, FirstManagerIsTheInstanceAndSurvives) {
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(rt->scene().survivesLoads(manager->node()));
  EXPECT_FALSE(panel().activeSelf());
}

TEST_F(LoadingManagerTest, ProgressReadsAsAPercentOfNinetyTenths) {
  struct Case {
    float reported;
    float bar;
    const char* text;
  };
  // The reported value is divided by 0.9 and then shown in percent: 0.45 / 0.9 = 0.5 gives "%50",
  // and 0.99 / 0.9 = 1.1 gives "%110" while the bar stops at 1. The hex literals fix the exact
  // float, because a neighbouring value could miss the half and round the other way.
  for (const Case& c : {Case{0.f, 0.f, "%0"}, Case{0.45f, 0.5f, "%50"}, Case{0.9f, 1.f, "%100"},
                        Case{0.5625f, 0.625f, "%62"},         // 62.5: halves go to the even neighbour
                        Case{0x1.020c4ap-5f, 0.035f, "%4"},   // 3.5
                        Case{0x1.70a3d6p-6f, 0.025f, "%2"},   // 2.5
                        Case{0.99f, 1.f, "%110"}}) {          // not clamped; the bar is
    manager->showProgress(c.reported);
    EXPECT_NEAR(manager->progress->value, c.bar, 1e-6) << c.reported;
    EXPECT_EQ(manager->progressText->text, c.text) << c.reported;
  }
}

TEST_F(LoadingManagerTest, LoadDoneAtTheFirstTestHidesThePanelInTheSameFrameAndLeavesBarAndText) {
  // The panel is still hidden when the watch is added, so the counts below come from LoadScene
  // alone.
  auto& watch = panel().add<PanelWatch>();
  // Marker values: a single progress update would overwrite both.
  manager->progress->setValue(0.3f);
  manager->progressText->text = "untouched";
  // No scene at index 5: the operation is done before the first test.
  manager->LoadScene(5);
  EXPECT_EQ(watch.shown, 1);
  EXPECT_EQ(watch.hidden, 1);
  EXPECT_FALSE(panel().activeSelf());
  EXPECT_FLOAT_EQ(manager->progress->value, 0.3f);
  EXPECT_EQ(manager->progressText->text, "untouched");
  EXPECT_EQ(manager->runningRoutines(), 0u);
  EXPECT_EQ(rt->scenes().activeSceneName(), "MainMenu");
}

TEST_F(LoadingManagerTest, RoutineStartedDirectlyLoadsAndHidesThePanelInTheNewScene) {
  manager->startRoutine(manager->_LoadSceneIE(1));
  EXPECT_TRUE(panel().activeSelf());
  for (int i = 0; i < 4; ++i) rt->frame(0.02f);
  EXPECT_EQ(rt->scenes().activeSceneName(), "Level");
  EXPECT_FALSE(panel().activeSelf());
  EXPECT_EQ(LoadingManager::instance.get(), manager);
  EXPECT_EQ(manager->progressText->text, "%100");
}

TEST_F(LoadingManagerTest, SecondManagerOfALaterSceneRemovesItselfAndTheFirstKeepsServing) {
  rt->scenes().loadNow(1);
  // Both managers exist straight after the load. The newcomer is gone only once a frame has run,
  // so the search is repeated after it.
  auto all = rt->scene().findAll<LoadingManager>(true);
  ASSERT_EQ(all.size(), 2u);
  rt->frame(0.02f);
  all = rt->scene().findAll<LoadingManager>(true);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], manager);
  EXPECT_EQ(LoadingManager::instance.get(), manager);
  // And again on the way back to the menu, which brought the first.
  rt->scenes().loadNow(0);
  rt->frame(0.02f);
  EXPECT_EQ(rt->scene().findAll<LoadingManager>(true), std::vector<LoadingManager*>{manager});
}

TEST_F(LoadingManagerTest, InstanceReadsEmptyOnceTheRuntimeIsGone) {
  // Destroys the scene and the manager with it, so the fixture's raw manager pointer must not be
  // used after this.
  rt.reset();
  EXPECT_FALSE(LoadingManager::instance);
}

TEST_F(LoadingManagerTest, MainMenuShowsTheOverlayLoadsByNameAndQuits) {
  auto* menu = rt->scene().find<MainMenu>();
  ASSERT_NE(menu, nullptr);
  SceneNode* overlay = menu->Loading.get();
  ASSERT_NE(overlay, nullptr);
  menu->LoadLevel("Level");
  EXPECT_TRUE(overlay->activeSelf());
  // LoadLevel only queues the load, which lets the overlay be checked first; this call carries it
  // out without running a frame.
  rt->scenes().runDeferredLoads();
  EXPECT_EQ(rt->scenes().activeSceneName(), "Level");
  // The scene has changed, so the menu is looked up afresh instead of through the pointer taken
  // before the load.
  rt->scene().find<MainMenu>()->Exit();
  EXPECT_TRUE(rt->device().quitRequested());
}

}  // namespace
}  // namespace truck
