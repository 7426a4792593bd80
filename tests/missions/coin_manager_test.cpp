// The coin purse and its labels: stored under "coin", shown in "N0" + "$"
// on every label, hidden ones included.
#include "missions/coin_manager.h"

#include "missions_fixture.h"

namespace truck {
namespace {

constexpr const char* kLabels = R"({
  "name": "Coins",
  "nodes": [
    {"name": "Shown", "components": [{"type": "TextLabel"}, {"type": "CoinManager"}]},
    {"name": "Panel", "active": false, "children": [
      {"name": "Hidden", "components": [{"type": "TextLabel"}, {"type": "CoinManager"}]}
    ]}
  ]
})";

class Coins : public testing::MissionsFixture {};

TEST_F(Coins, FreshInstallHoldsNoCoins) {
  load(kLabels);
  EXPECT_EQ(CoinManager::AMOUNT(store()), 0);
  EXPECT_EQ(text("/Shown"), "0$");
}

TEST_F(Coins, LabelShowsThePurseWithGroupSeparatorsWhenEnabled) {
  struct Case {
    int32_t coins;
    const char* group;
    const char* shown;
  } cases[] = {{2500, ",", "2,500$"}, {1234567, ".", "1.234.567$"}, {999, ",", "999$"}, {-1500, ",", "-1,500$"}};
  for (auto& c : cases) {
    rt = makeGameRuntime();
    Locale l;
    l.group = c.group;
    rt->device().setLocale(l);
    store().setInt("coin", c.coins);
    load(kLabels);
    EXPECT_EQ(text("/Shown"), c.shown) << c.coins;
  }
}

TEST_F(Coins, UpdateAllReachesLabelsOnInactiveNodes) {
  load(kLabels);
  CoinManager::setAMOUNT(store(), 1000);
  EXPECT_EQ(store().getInt("coin"), 1000);
  CoinManager::UpdateAll(scene());
  EXPECT_EQ(text("/Shown"), "1,000$");
  EXPECT_EQ(text("/Panel/Hidden"), "1,000$");
}

TEST_F(Coins, ClassWideAmountIsTheStoredValue) {
  // As scenarios and tools see it: through a description made by the registry.
  load(kLabels);
  auto holder = rt->types().find("CoinManager")->create();
  store().setInt("coin", 42);
  EXPECT_EQ(*writeStaticField(*holder, "AMOUNT"), 42);
  readStaticField(*holder, "AMOUNT", 7);
  EXPECT_EQ(store().getInt("coin"), 7);
  store().setInt("coin", 9);
  EXPECT_EQ(*writeStaticField(*holder, "AMOUNT"), 9);  // nothing cached
}

}  // namespace
}  // namespace truck
