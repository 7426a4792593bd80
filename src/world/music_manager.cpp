/*
 * Takes the source on its own node at start and drives it from one numbered call, which is also
 * offered to scene events. Without a source, each number is ignored.
 */
#include "world/music_manager.h"

#include "platform/media/audio_source.h"
#include "platform/scene/scene_node.h"

namespace truck {

void musicManager::start() { audioSource = node().get<AudioSource>(); }

void musicManager::musicPlay(int i) {
  if (!audioSource) return;
  // Ordered by piece number: i - 1 is the index, and the range check keeps it within 0 to 2.
  const Asset<AudioClip>* clips[] = {&audioClip1, &audioClip2, &audioClip3};
  if (i >= 1 && i <= 3) {
    audioSource->clip = *clips[i - 1];
    audioSource->play();
  } else if (i == 4) {
    audioSource->stop();
  }
}

void musicManager::describe(Describer& d) {
  d.field("audioSource", audioSource)
      .field("audioClip1", audioClip1)
      .field("audioClip2", audioClip2)
      .field("audioClip3", audioClip3)
      .call("musicPlay", &musicManager::musicPlay);
}

}  // namespace truck
