#include "platform/runtime.h"

namespace truck {

// The world, navigation and camera components.
void registerWorldTypes(TypeRegistry& r) { (void)r; }

}  // namespace truck
