// The driving HUD's speed and gear: writes the vehicle's speed in whole
// km/h and its gear ("R" reversing, "N" standing in none, else its number)
// into two texts every frame, rewriting them only when they change.
#pragma once
#include "platform/core/link.h"
#include "platform/scene/game_script.h"

namespace truck {

class TextLabel;
class VehicleRig;

class Speedometer : public GameScript {
 public:
  Link<VehicleRig> rig;         // the vehicle shown; empty: the one the player drives
  Link<TextLabel> speedText;    // "52 km/h"
  Link<TextLabel> gearText;     // "3", "R", "N"

  void update() override;
  void describe(Describer& d) override;

 private:
  int shownSpeed_ = -1, shownGear_ = -100;
};

}  // namespace truck
