// A quick restart: the R key reloads the active scene; only stored values
// survive it.
#pragma once
#include "platform/scene/game_script.h"

namespace truck {

class Reset : public GameScript {
 public:
  void update() override;
  void describe(Describer& d) override;
};

}  // namespace truck
