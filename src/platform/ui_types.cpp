#include "platform/runtime.h"

namespace truck {

// The user-interface components.
void registerUiTypes(TypeRegistry& r) { (void)r; }

}  // namespace truck
