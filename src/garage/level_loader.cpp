/*
 * Reads the stored level number once, at start; a number outside the list shows layout 0.
 */
#include "garage/level_loader.h"

#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

void LevelLoader::start() { showOnly(Levels, runtime().store().getInt(keys::kTruckLevelID)); }

void LevelLoader::describe(Describer& d) { d.field("Levels", Levels); }

}  // namespace truck
