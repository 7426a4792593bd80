/*
 * Keeps a mission's completion as an integer in the preference store, 1 or 0 under its own key, so
 * a key never written reads as not completed. Completing writes that flag first, then adds the
 * prize to the stored purse, and calls CoinManager::UpdateAll last, once the new amount is in the
 * store.
 */
#include "missions/mission.h"

#include <algorithm>
#include <limits>

#include "missions/coin_manager.h"
#include "missions/trailer.h"
#include "platform/scene/runtime.h"

namespace truck {

bool Mission::IsCompleted(const PrefStore& store) const { return store.getInt(missionKey, 0) == 1; }

void Mission::setCompleted(PrefStore& store, bool completed) const { store.setInt(missionKey, completed ? 1 : 0); }

void Mission::SetComplete() {
  PrefStore& store = runtime().store();
  setCompleted(store, true);
  // Widened so a full purse stays full instead of wrapping round.
  int64_t coins = int64_t{CoinManager::AMOUNT(store)} + prize;
  // A purse of 2147483600 plus a prize of 100 gives 2147483700, which is cut to 2147483647, so the
  // narrowing cast below keeps its value.
  coins = std::clamp<int64_t>(coins, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  CoinManager::setAMOUNT(store, static_cast<int32_t>(coins));
  CoinManager::UpdateAll(scene());
}

void Mission::describe(Describer& d) {
  d.field("missionKey", missionKey)
      .field("prize", prize)
      .field("basePoint", basePoint)
      .field("baseCityName", baseCityName)
      .field("destinationCityName", destinationCityName)
      .field("trailerSprite", trailerSprite)
      .field("trailer", trailer)
      .call("SetComplete", &Mission::SetComplete);
}

}  // namespace truck
