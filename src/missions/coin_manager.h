// A coin label of mission mode, and the class-wide coin purse it shows:
// the store's "coin", kept apart from the career's money.
#pragma once
#include <cstdint>

#include "missions/stored_int.h"
#include "platform/scene/game_script.h"

namespace truck {

class PrefStore;
class Scene;

class CoinManager : public GameScript {
 public:
  // The purse, read and written straight through the store ("AMOUNT").
  static int32_t AMOUNT(const PrefStore& store);
  static void setAMOUNT(PrefStore& store, int32_t coins);
  // Every coin label of the scene shows the purse, hidden ones too.
  static void UpdateAll(Scene& scene);

  // This label (the TextLabel on the same node) shows the purse, "N0" + "$".
  void UpdateText();

  void onEnable() override;
  void describe(Describer& d) override;

 private:
  void updateAllInScene();
  StoredInt amount_;  // how the purse is described
};

}  // namespace truck
