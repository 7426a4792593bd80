/*
 * Adds the seven garage script classes to the type registry passed in, each under a string equal
 * to its class name, so the mixed capitals of the names are part of the key.
 */
#include "garage/color_picker.h"
#include "garage/game_manager.h"
#include "garage/level_loader.h"
#include "garage/levelloaderiki.h"
#include "garage/modif_manager.h"
#include "garage/modifiye.h"
#include "garage/settings_loader.h"
#include "platform/scene/runtime.h"

namespace truck {

// The garage components.
void registerGarageTypes(TypeRegistry& r) {
  r.add<modifManager>("modifManager");
  r.add<GameManager>("GameManager");
  r.add<LevelLoader>("LevelLoader");
  r.add<Levelloaderiki>("Levelloaderiki");
  r.add<modifiye>("modifiye");
  r.add<SettingsLoader>("SettingsLoader");
  r.add<ColorPicker>("ColorPicker");
}

}  // namespace truck
