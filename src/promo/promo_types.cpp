#include "platform/scene/runtime.h"
#include "promo/app_system.h"
#include "promo/app_system_x.h"

namespace truck {

// The more-apps components.
void registerPromoTypes(TypeRegistry& r) {
  r.add<AppSystem>("AppSystem");
  r.add<AppSystemX>("AppSystemX");
}

}  // namespace truck
