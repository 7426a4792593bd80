// The settings panel's ambient-sound switch: shows and stores the setting
// that free drive's ambient sound follows ("AmbientSound", on only at 3).
#pragma once
#include "platform/scene/game_script.h"
#include "platform/ui/toggle.h"

namespace truck {

class AmbientSoundSwitch : public GameScript {
 public:
  Link<Toggle> toggle;

  // Shows the stored setting on the switch without storing anything.
  void start() override;
  // The switch's onValueChanged calls this: stores 3 when on and 0 when off.
  void SetAmbientSound(bool on);

  void describe(Describer& d) override;
};

}  // namespace truck
