#include "platform/runtime.h"

namespace truck {

// The more-apps components.
void registerPromoTypes(TypeRegistry& r) { (void)r; }

}  // namespace truck
