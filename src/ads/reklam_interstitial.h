// An older interstitial switch kept for the scenes that still bind it: it
// notes the request in the log and shows nothing; the adverts themselves
// go through RewardAD.
#pragma once
#include "platform/scene/game_script.h"

namespace truck {

class ReklamInterstitial : public GameScript {
 public:
  // true: logs "Çalıştı"; no advert follows. false does nothing.
  void ReklamAc(bool goster);

  void describe(Describer& d) override;
};

}  // namespace truck
