/*
 * Adds the main menu's two script classes to the type registry under their class names.
 */
#include "menu/ambient_sound_switch.h"
#include "menu/menu_manager.h"
#include "platform/scene/runtime.h"

namespace truck {

// The main-menu components.
void registerMenuTypes(TypeRegistry& r) {
  r.add<MenuManager>("MenuManager");
  r.add<AmbientSoundSwitch>("AmbientSoundSwitch");
}

}  // namespace truck
