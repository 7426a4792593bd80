// The big-map toggle and the slow motion it brings.
#include "world/map_manager.h"

#include "world_fixture.h"

namespace truck {
namespace {

class BigMapToggle : public testing::WorldFixture {
 protected:
  BigMapToggle() {
    big = &node("BigMap");
    // Starts closed, so the first press opens the map.
    big->setActive(false);
    mini = &node("MiniMap");
    map = &node("Maps").add<MapManager>();
    map->BigMap = big;
    map->MiniMap = mini;
  }
  SceneNode *big, *mini;
  MapManager* map;
};

TEST_F(BigMapToggle, OpensAtAFifthOfTheSpeedAndClosesBackToOne) {
  begin();
  map->asdasda();
  EXPECT_TRUE(big->activeInHierarchy());
  EXPECT_FLOAT_EQ(rt.timeScale(), 0.2f);
  // The small map stays on while the big one is open.
  EXPECT_TRUE(mini->activeSelf());
  map->asdasda();
  EXPECT_FALSE(big->activeSelf());
  EXPECT_FLOAT_EQ(rt.timeScale(), 1.f);
}

TEST_F(BigMapToggle, ClosingResumesAPausedGame) {
  big->setActive(true);
  begin();
  // Closing sets the speed to 1 outright and does not bring back the value from before, so a speed
  // of 0 does not survive it.
  rt.setTimeScale(0);
  map->asdasda();
  EXPECT_FALSE(big->activeSelf());
  EXPECT_FLOAT_EQ(rt.timeScale(), 1.f);
}

TEST_F(BigMapToggle, WithoutABigMapTheButtonDoesNothing) {
  map->BigMap.reset();
  begin();
  map->asdasda();
  // The speed stays at 1 instead of dropping to 0.2, so a missing map cannot leave the game
  // slowed.
  EXPECT_FLOAT_EQ(rt.timeScale(), 1.f);
}

}  // namespace
}  // namespace truck
