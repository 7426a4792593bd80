#include "platform/runtime.h"

namespace truck {

// The physics components.
void registerPhysicsTypes(TypeRegistry& r) { (void)r; }

}  // namespace truck
