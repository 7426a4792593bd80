/*
 * Ties seven component classes, the animator among them, to text names in the registry the caller
 * passes in. Each name is spelled exactly as its class, and registering keeps no state here.
 */
#include "platform/animator.h"
#include "platform/follow_camera.h"
#include "platform/audio_listener.h"
#include "platform/audio_source.h"
#include "platform/camera.h"
#include "platform/grid_layout.h"
#include "platform/runtime.h"
#include "platform/scroll_content.h"

namespace truck {

// The cameras, audio and layout components.
void registerServiceTypes(TypeRegistry& r) {
  r.add<Camera>("Camera");
  r.add<FollowCamera>("FollowCamera");
  r.add<Animator>("Animator");
  r.add<AudioSource>("AudioSource");
  r.add<AudioListener>("AudioListener");
  r.add<GridLayout>("GridLayout");
  r.add<ScrollContent>("ScrollContent");
}

}  // namespace truck
