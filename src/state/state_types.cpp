#include "platform/runtime.h"

namespace truck {

// The the loaders and saved-state components.
void registerStateTypes(TypeRegistry& r) { (void)r; }

}  // namespace truck
