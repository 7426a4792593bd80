#include "platform/runtime.h"

namespace truck {

// The garage components.
void registerGarageTypes(TypeRegistry& r) { (void)r; }

}  // namespace truck
