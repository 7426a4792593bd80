/*
 * Answers whether a scene can be heard by scanning its listeners and stopping at the first active,
 * enabled one.
 */
#include "platform/media/audio_listener.h"

#include "platform/scene/scene.h"

namespace truck {

bool AudioListener::audible(const Scene& scene) {
  for (AudioListener* l : scene.findAll<AudioListener>())
    if (l->isActiveAndEnabled()) return true;
  return false;
}

void AudioListener::describe(Describer& d) { d.field("enabled", enabled_); }

}  // namespace truck
