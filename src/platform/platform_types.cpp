#include "platform/runtime.h"

namespace truck {

// Defined beside the components they register.
void registerUiTypes(TypeRegistry& r);
void registerPhysicsTypes(TypeRegistry& r);
void registerServiceTypes(TypeRegistry& r);
void registerSceneTypes(TypeRegistry& r);

void registerPlatformTypes(TypeRegistry& r) {
  registerUiTypes(r);
  registerPhysicsTypes(r);
  registerServiceTypes(r);
  registerSceneTypes(r);
}

}  // namespace truck
