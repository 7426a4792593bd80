#include "garage/level_loader.h"
#include "garage/levelloaderiki.h"
#include "platform/runtime.h"

namespace truck {

// The garage components.
void registerGarageTypes(TypeRegistry& r) {
  r.add<LevelLoader>("LevelLoader");
  r.add<Levelloaderiki>("Levelloaderiki");
}

}  // namespace truck
