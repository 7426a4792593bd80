/*
 * Works on whatever truck the loader's lastTruck link holds at the time, and does nothing without
 * one. Ownership in the store decides between the buy and play buttons. Nothing here watches the
 * link, so UpdateUI has to run again when another truck is put on show.
 */
#include "missions/menu_truck_manager.h"

#include "missions/coin_manager.h"
#include "missions/truck.h"
#include "missions/truck_loader.h"
#include "platform/scene/runtime.h"

namespace truck {

Truck* MenuTruckManager::shownTruck() const {
  if (!truckLoader || !truckLoader->lastTruck) return nullptr;
  return truckLoader->lastTruck->get<Truck>();
}

void MenuTruckManager::start() { UpdateUI(); }

void MenuTruckManager::UpdateUI() {
  Truck* truck = shownTruck();
  if (!truck) return;
  bool owned = truck->IsPurchased(runtime().store());
  if (buy) buy->node().setActive(!owned);
  if (play) play->node().setActive(owned);
  if (price) {
    price->node().setActive(!owned);
    price->text = runtime().device().formatN0(truck->price) + "$";
  }
}

void MenuTruckManager::Buy() {
  Truck* truck = shownTruck();
  if (!truck) return;
  PrefStore& store = runtime().store();
  int32_t coins = CoinManager::AMOUNT(store);
  // A purse equal to the price is enough: 300 coins buy a truck priced at 300 and leave 0.
  if (coins < truck->price) {
    if (notEnoughMoney) notEnoughMoney->setActive(true);
    return;
  }
  truck->setPurchased(store, true);
  CoinManager::setAMOUNT(store, coins - truck->price);
  // Follows the write to the purse, because the labels read their amount from the store.
  CoinManager::UpdateAll(scene());
  UpdateUI();
}

void MenuTruckManager::describe(Describer& d) {
  d.field("truckLoader", truckLoader)
      .field("price", price)
      .field("buy", buy)
      .field("play", play)
      .field("notEnoughMoney", notEnoughMoney)
      .call("UpdateUI", &MenuTruckManager::UpdateUI)
      .call("Buy", &MenuTruckManager::Buy);
}

}  // namespace truck
