/*
 * Looks up the audio source on its own node at start and plays the click through it; without a
 * source the click is silently skipped.
 */
#include "world/audios.h"

#include "platform/media/audio_source.h"
#include "platform/scene/scene_node.h"

namespace truck {

void Audios::start() { audioSource = node().get<AudioSource>(); }

void Audios::buttonClickk() {
  if (audioSource) audioSource->playOneShot(buttonClick);
}

void Audios::describe(Describer& d) {
  d.field("audioSource", audioSource).field("buttonClick", buttonClick).call("buttonClickk", &Audios::buttonClickk);
}

}  // namespace truck
