#include "platform/runtime.h"

namespace truck {

// The main-menu components.
void registerMenuTypes(TypeRegistry& r) { (void)r; }

}  // namespace truck
