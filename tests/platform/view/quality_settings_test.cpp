// Quality levels: each asks something different of the renderer, rising
// from the lowest to the highest; a scene that sets the level for itself
// leaves the player's choice as it was.
#include <gtest/gtest.h>

#include "platform/scene/runtime.h"
#include "platform/view/quality_settings.h"

namespace truck {
namespace {

TEST(QualitySettings, EachLevelAsksMoreOfTheRendererThanTheOneBelow) {
  Runtime rt;
  QualitySettings& q = QualitySettings::of(rt);
  ASSERT_EQ(q.levelCount(), 6);
  EXPECT_EQ(q.currentName(), "High");
  for (int i = 1; i < q.levelCount(); ++i) {
    SCOPED_TRACE(q.name(i));
    RenderQuality lo = q.render(i - 1), hi = q.render(i);
    EXPECT_GE(hi.renderScale, lo.renderScale);
    EXPECT_GT(hi.viewDistance, lo.viewDistance);
    EXPECT_GE(hi.shadowMapSize, lo.shadowMapSize);
    EXPECT_GE(hi.antiAliasing, lo.antiAliasing);
    EXPECT_GE(hi.grid, lo.grid);
  }
  EXPECT_LT(q.render(0).renderScale, 1.f);
  EXPECT_EQ(q.render(0).grid, 0);
  EXPECT_EQ(q.render(3).shadowMapSize, 0) << "the default level stays within software rendering's means";
  EXPECT_GT(q.render(5).shadowMapSize, 0);
  EXPECT_GT(q.render(5).antiAliasing, 1);

  // Another list spreads over the same range, its ends at the ends.
  q.setLevels({"Fast", "Fancy"}, 0);
  EXPECT_EQ(q.render(0).renderScale, 0.5f);
  EXPECT_GT(q.render(1).shadowMapSize, 0);
}

TEST(QualitySettings, NamesNumbersAndThePlayersChoice) {
  Runtime rt;
  QualitySettings& q = QualitySettings::of(rt);
  EXPECT_EQ(q.levelNamed("very low"), 0);
  EXPECT_EQ(q.levelNamed("ULTRA"), 5);
  EXPECT_EQ(q.levelNamed("4"), 4);
  EXPECT_EQ(q.levelNamed("6"), -1);
  EXPECT_EQ(q.levelNamed("Highest"), -1);

  q.increaseLevel();
  EXPECT_EQ(q.chosenLevel(), 4);
  q.setLevel(0);  // a scene's own choice
  EXPECT_EQ(q.level(), 0);
  EXPECT_EQ(q.chosenLevel(), 4);
  q.decreaseLevel();
  EXPECT_EQ(q.chosenLevel(), 0);
  q.restoreChosen(9);
  EXPECT_EQ(q.level(), 5);
  EXPECT_EQ(q.chosenLevel(), 5);
}

}  // namespace
}  // namespace truck
