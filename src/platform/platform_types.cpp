#include "platform/scene/runtime.h"

namespace truck {

// Each folder registers its own components, beside them.
void registerUiTypes(TypeRegistry& r);
void registerPhysicsTypes(TypeRegistry& r);
void registerMediaTypes(TypeRegistry& r);
void registerViewTypes(TypeRegistry& r);
void registerSceneTypes(TypeRegistry& r);

void registerPlatformTypes(TypeRegistry& r) {
  registerUiTypes(r);
  registerPhysicsTypes(r);
  registerMediaTypes(r);
  registerViewTypes(r);
  registerSceneTypes(r);
}

}  // namespace truck
