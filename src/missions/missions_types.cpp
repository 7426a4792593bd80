#include "platform/runtime.h"

namespace truck {

// The mission-mode components.
void registerMissionTypes(TypeRegistry& r) { (void)r; }

}  // namespace truck
