/*
 * Gathers the per-folder registration functions into one call and runs it on each runtime that
 * makeGameRuntime creates. A new game folder needs its function declared here and called in
 * registerGameTypes.
 */
#include "game/registry.h"

namespace truck {

// Defined in each game folder beside its components.
void registerStateTypes(TypeRegistry& r);
void registerCareerTypes(TypeRegistry& r);
void registerDrivingTypes(TypeRegistry& r);
void registerWorldTypes(TypeRegistry& r);
void registerGarageTypes(TypeRegistry& r);
void registerMenuTypes(TypeRegistry& r);
void registerAdsTypes(TypeRegistry& r);
void registerMissionTypes(TypeRegistry& r);
void registerPromoTypes(TypeRegistry& r);

void registerGameTypes(TypeRegistry& r) {
  registerStateTypes(r);
  registerCareerTypes(r);
  registerDrivingTypes(r);
  registerWorldTypes(r);
  registerGarageTypes(r);
  registerMenuTypes(r);
  registerAdsTypes(r);
  registerMissionTypes(r);
  registerPromoTypes(r);
}

std::unique_ptr<Runtime> makeGameRuntime(Runtime::Options o) {
  auto rt = std::make_unique<Runtime>(std::move(o));
  // Done before the runtime is handed out, so callers never hold one that lacks the game's types.
  registerGameTypes(rt->types());
  return rt;
}

}  // namespace truck
