// The truck panel: price and buy for a truck not owned, play once owned;
// buying takes the price from the coin purse, or opens the message panel.
#include "missions/menu_truck_manager.h"

#include "missions/coin_manager.h"
#include "missions_fixture.h"
#include "platform/ui/button.h"

namespace truck {
namespace {

// Loads the menu scene with a chosen truck and purse already stored, then works the truck panel by
// calling Buy or pressing the browse buttons. Each outcome is checked in three places: the stored
// coins and ownership flag, the nodes on offer, and the coin labels. The store has to be filled
// before the load because the panel shows its offer from those values at start.
class TruckShop : public testing::MissionsFixture {
 protected:
  void openShop(int32_t selected, int32_t coins) {
    store().setInt("truck", selected);
    store().setInt("coin", coins);
    loadBuild(0);
    frames(1);
  }
  MenuTruckManager& shop() { return get<MenuTruckManager>("/Canvas/TruckPanel"); }
  // Buy and Price appear together and Play is their opposite, so a panel showing all three or none
  // fails.
  void expectOffers(bool buyAndPrice) {
    EXPECT_EQ(active("/Canvas/TruckPanel/Buy"), buyAndPrice);
    EXPECT_EQ(active("/Canvas/TruckPanel/Price"), buyAndPrice);
    EXPECT_EQ(active("/Canvas/TruckPanel/Play"), !buyAndPrice);
  }
};

TEST_F(TruckShop, FreshInstallOffersTheFreeTruckToPlay) {
  loadBuild(0);
  frames(1);
  EXPECT_EQ(CoinManager::AMOUNT(store()), 0);
  EXPECT_EQ(store().getInt("truck"), 0);
  expectOffers(false);
}

TEST_F(TruckShop, PricedTruckShowsItsPriceAndBuy) {
  openShop(1, 0);
  expectOffers(true);
  EXPECT_EQ(text("/Canvas/TruckPanel/Price"), "1,000$");
}

// This is the lowest purse that can buy: 1000 coins less the price of 1000 leaves 0, and the truck
// then offers Play.
TEST_F(TruckShop, PurseOfExactlyThePriceBuysTheTruck) {
  openShop(1, 1000);
  shop().Buy();
  EXPECT_EQ(store().getInt("coin"), 0);
  EXPECT_EQ(store().getInt("test.truckPriced"), 1);
  expectOffers(false);
  EXPECT_FALSE(active("/Canvas/TruckPanel/NoMoney"));
  EXPECT_EQ(text("/Canvas/Coins"), "0$");
  EXPECT_EQ(text("/Canvas/Shop/Coins"), "0$");  // a hidden label too
}

TEST_F(TruckShop, PurseOneShortOpensTheMessageAndChangesNothing) {
  openShop(1, 999);
  shop().Buy();
  EXPECT_TRUE(active("/Canvas/TruckPanel/NoMoney"));
  EXPECT_EQ(store().getInt("coin"), 999);
  // The key must be missing altogether, since a refused purchase writes no ownership entry.
  EXPECT_FALSE(store().hasKey("test.truckPriced"));
  expectOffers(true);
  EXPECT_EQ(text("/Canvas/Coins"), "999$");
}

TEST_F(TruckShop, BrowseButtonsBringTheNextTruckOnShow) {
  openShop(0, 0);
  get<Button>("/Canvas/TruckPanel/Next").press();
  frames(1);
  EXPECT_EQ(store().getInt("truck"), 1);
  // Browsing swaps the displayed truck as well as the stored index, so the new node must exist and
  // the old one must be gone.
  EXPECT_NE(scene().findNode("/PricedTruck"), nullptr);
  EXPECT_EQ(scene().findNode("/FreeTruck"), nullptr);
  expectOffers(true);
  get<Button>("/Canvas/TruckPanel/Previous").press();
  frames(1);
  EXPECT_EQ(store().getInt("truck"), 0);
  expectOffers(false);
}

}  // namespace
}  // namespace truck
