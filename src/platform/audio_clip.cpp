/*
 * Describes a sound asset by its file and its length.
 */
#include "platform/audio_clip.h"

namespace truck {

void AudioClip::describe(Describer& d) { d.field("file", file).field("length", length); }

}  // namespace truck
