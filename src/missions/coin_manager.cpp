/*
 * Reads the coin count from the store each time a label is drawn, so the labels agree once they
 * are redrawn. Writing the amount redraws nothing by itself: code that changes it calls UpdateAll
 * afterwards. A label also refreshes itself whenever it is enabled.
 */
#include "missions/coin_manager.h"

#include "platform/scene/runtime.h"
#include "platform/ui/text_label.h"
#include "state/keys.h"

namespace truck {

int32_t CoinManager::AMOUNT(const PrefStore& store) { return store.getInt(keys::kCoin, 0); }

void CoinManager::setAMOUNT(PrefStore& store, int32_t coins) { store.setInt(keys::kCoin, coins); }

void CoinManager::UpdateAll(Scene& scene) {
  for (CoinManager* c : scene.findAll<CoinManager>(true)) c->UpdateText();
}

void CoinManager::UpdateText() {
  // A node without a TextLabel is passed over.
  TextLabel* label = node().get<TextLabel>();
  if (!label) return;
  Runtime& rt = runtime();
  label->text = rt.device().formatN0(AMOUNT(rt.store())) + "$";
}

void CoinManager::onEnable() { UpdateText(); }

void CoinManager::updateAllInScene() { UpdateAll(scene()); }

void CoinManager::describe(Describer& d) {
  // Tied to the store and the coin key here, before it is handed to the describer.
  amount_ = StoredInt{storeOf(*this), keys::kCoin, 0};
  d.staticField("AMOUNT", amount_)
      .call("UpdateText", &CoinManager::UpdateText)
      .call("UpdateAll", &CoinManager::updateAllInScene);
}

}  // namespace truck
