/*
 * Compares the stored setting with kAmbientOn once, at start, so a value stored later does not
 * affect the sound until this script starts again.
 */
#include "garage/settings_loader.h"

#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

void SettingsLoader::start() {
  if (!AmbiantSound) return;
  if (runtime().store().getInt(keys::kAmbientSound) == kAmbientOn) AmbiantSound->play();
  else AmbiantSound->stop();
}

void SettingsLoader::describe(Describer& d) { d.field("AmbiantSound", AmbiantSound); }

}  // namespace truck
