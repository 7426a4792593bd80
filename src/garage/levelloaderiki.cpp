/*
 * Works as LevelLoader does but reads its own key, so each map keeps a separate level number.
 */
#include "garage/levelloaderiki.h"

#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

void Levelloaderiki::start() { showOnly(Levels, runtime().store().getInt(keys::kTruckLevelIDmap2)); }

void Levelloaderiki::describe(Describer& d) { d.field("Levels", Levels); }

}  // namespace truck
