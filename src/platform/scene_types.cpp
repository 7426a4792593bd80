#include "platform/audio_clip.h"
#include "platform/material.h"
#include "platform/picture.h"
#include "platform/runtime.h"
#include "platform/scene_node_array.h"

namespace truck {

// The data assets scene files refer to by path.
void registerSceneTypes(TypeRegistry& r) {
  r.add<SceneNodeArray>("SceneNodeArray");
  r.add<Material>("Material");
  r.add<Picture>("Picture");
  r.add<AudioClip>("AudioClip");
}

}  // namespace truck
