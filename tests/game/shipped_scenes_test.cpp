// Every scene of the game's build list loads, with every event's target
// and operation in place (the loader refuses a scene otherwise), and runs.
#include <gtest/gtest.h>

#include "game/game_files.h"
#include "game/registry.h"
#include "platform/scene/scene_manager.h"

namespace truck {
namespace {

TEST(ShippedScenes, EveryBuildListSceneLoadsAndRunsAFewSeconds) {
  auto files = buildListFiles();
  ASSERT_GE(files.size(), 3u);
  const char* fixed[] = {"MainMenu", "MissionMap", "Career"};
  auto rt = makeGameRuntime();
  rt->scenes().setBuildFiles(files);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].string());
    ASSERT_NO_THROW(rt->scenes().loadNow(static_cast<int>(i)));
    if (i < 3) {
      EXPECT_EQ(rt->scenes().activeSceneName(), fixed[i]);
    }
    EXPECT_EQ(rt->scenes().activeSceneIndex(), static_cast<int>(i));
    rt->frames(150, 0.02f);
    EXPECT_TRUE(rt->scenes().takeErrors().empty());
  }
}

}  // namespace
}  // namespace truck
