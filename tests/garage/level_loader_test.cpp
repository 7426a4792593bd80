// Both maps' level loaders: the stored level number picks the one layout
// shown; a number the list does not hold shows the first.
#include "garage/level_loader.h"

#include <optional>

#include "garage/garage_fixture.h"
#include "garage/levelloaderiki.h"
#include "state/keys.h"

namespace truck {
namespace {

using testing::activePattern;

struct Case {
  const char* what;
  std::optional<int> stored;  // empty: key missing
  const char* shown;
};
const Case kCases[] = {
    {"missing key shows the first layout", std::nullopt, "100"},
    {"stored 0", 0, "100"},
    {"stored 2", 2, "001"},
    {"stored past the list falls back to the first", 3, "100"},
    {"stored negative falls back to the first", -1, "100"},
};

template <class Loader>
struct LoaderTest : testing::SceneFixture {
  void run(std::string_view key) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.what);
      pending.reset();  // a scene never outlives its runtime
      rt = makeGameRuntime();
      pending = std::make_unique<Scene>(*rt, "Map");
      if (c.stored) store().setInt(key, *c.stored);
      SceneNode& map = node("Map");
      auto& loader = map.add<Loader>();
      loader.Levels = nodes("Level", 3, &map);
      begin();
      EXPECT_EQ(activePattern(loader.Levels), c.shown);
      // The store is never corrected behind the player's back.
      if (c.stored) EXPECT_EQ(store().getInt(key), *c.stored);
      else EXPECT_FALSE(store().hasKey(key));
    }
  }
};

using FirstMap = LoaderTest<LevelLoader>;
using SecondMap = LoaderTest<Levelloaderiki>;

TEST_F(FirstMap, ShowsTheStoredLevelLayoutOnly) { run(keys::kTruckLevelID); }
TEST_F(SecondMap, ShowsTheStoredLevelLayoutOfTheSecondMapOnly) { run(keys::kTruckLevelIDmap2); }

TEST_F(FirstMap, IgnoresTheSecondMapsKey) {
  store().setInt(keys::kTruckLevelIDmap2, 1);
  SceneNode& map = node("Map");
  auto& loader = map.add<LevelLoader>();
  loader.Levels = nodes("Level", 3, &map);
  begin();
  EXPECT_EQ(activePattern(loader.Levels), "100");
}

TEST_F(FirstMap, AnEmptyListIsLeftAlone) {
  store().setInt(keys::kTruckLevelID, 1);
  node("Map").add<LevelLoader>();
  EXPECT_NO_FATAL_FAILURE(begin());
}

}  // namespace
}  // namespace truck
