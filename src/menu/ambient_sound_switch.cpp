#include "menu/ambient_sound_switch.h"

#include "garage/settings_loader.h"
#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

void AmbientSoundSwitch::start() {
  if (!toggle) return;
  // Any value but 3 (1 and 2 included) keeps the sound silent, so shows off.
  const bool on = runtime().store().getInt(keys::kAmbientSound) == SettingsLoader::kAmbientOn;
  if (toggle->isOn != on) {
    // Shown without storing: the store already says so.
    toggle->isOn = on;
    toggle->onFieldsChanged();
  }
}

void AmbientSoundSwitch::SetAmbientSound(bool on) {
  runtime().store().setInt(keys::kAmbientSound, on ? SettingsLoader::kAmbientOn : 0);
}

void AmbientSoundSwitch::describe(Describer& d) {
  d.field("toggle", toggle).call("SetAmbientSound", &AmbientSoundSwitch::SetAmbientSound);
}

}  // namespace truck
