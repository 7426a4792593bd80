#include "platform/runtime.h"

namespace truck {

// The driving components.
void registerDrivingTypes(TypeRegistry& r) { (void)r; }

}  // namespace truck
