/*
 * Registers the two camera classes with the type registry under their own class names.
 */
#include "platform/scene/runtime.h"
#include "platform/view/camera.h"
#include "platform/view/follow_camera.h"

namespace truck {

// The cameras.
void registerViewTypes(TypeRegistry& r) {
  r.add<Camera>("Camera");
  r.add<FollowCamera>("FollowCamera");
}

}  // namespace truck
