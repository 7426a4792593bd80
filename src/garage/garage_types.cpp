#include "garage/level_loader.h"
#include "garage/levelloaderiki.h"
#include "garage/settings_loader.h"
#include "platform/runtime.h"

namespace truck {

// The garage components.
void registerGarageTypes(TypeRegistry& r) {
  r.add<LevelLoader>("LevelLoader");
  r.add<Levelloaderiki>("Levelloaderiki");
  r.add<SettingsLoader>("SettingsLoader");
}

}  // namespace truck
