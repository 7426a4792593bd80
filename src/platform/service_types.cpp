#include "platform/runtime.h"

namespace truck {

// The cameras, audio and layout components.
void registerServiceTypes(TypeRegistry& r) { (void)r; }

}  // namespace truck
