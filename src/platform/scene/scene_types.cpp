#include "platform/scene/runtime.h"
#include "platform/scene/scene_node_array.h"

namespace truck {

// The node lists scene files refer to by path.
void registerSceneTypes(TypeRegistry& r) { r.add<SceneNodeArray>("SceneNodeArray"); }

}  // namespace truck
