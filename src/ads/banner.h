// The banner advert's switch: its open and close operations stay bound in
// the scenes, but the game shows no banner.
#pragma once
#include "platform/scene/game_script.h"

namespace truck {

class banner : public GameScript {
 public:
  void bannerac() {}     // open: no banner is shown
  void bannerkapat() {}  // close: nothing to close

  void describe(Describer& d) override;
};

}  // namespace truck
