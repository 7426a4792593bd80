/*
 * Ties each class to a name in the TypeRegistry the caller passes, using the class's own name as
 * the string. Components and data assets go through the same add call, and nothing is kept here.
 */
#include "platform/media/animator.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_listener.h"
#include "platform/media/audio_source.h"
#include "platform/media/material.h"
#include "platform/media/mesh_renderer.h"
#include "platform/media/picture.h"
#include "platform/scene/runtime.h"

namespace truck {

// Drawing, animation and sound, and the data assets they use.
void registerMediaTypes(TypeRegistry& r) {
  r.add<MeshRenderer>("MeshRenderer");
  r.add<Animator>("Animator");
  r.add<AudioSource>("AudioSource");
  r.add<AudioListener>("AudioListener");
  r.add<Material>("Material");
  r.add<Picture>("Picture");
  r.add<AudioClip>("AudioClip");
}

}  // namespace truck
