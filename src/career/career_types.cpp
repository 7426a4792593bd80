#include "platform/runtime.h"

namespace truck {

// The career cargo-job components.
void registerCareerTypes(TypeRegistry& r) { (void)r; }

}  // namespace truck
