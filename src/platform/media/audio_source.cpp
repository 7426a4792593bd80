/*
 * Keeps the state of sound without playing it: play() records a flag, a start time and a count,
 * and the queries work the rest out from the clock. No timer ends a clip, so playing_ can stay
 * true after the clip's length has passed; isPlaying() decides.
 */
#include "platform/media/audio_source.h"

#include <cmath>

#include "platform/scene/runtime.h"
#include "platform/scene/scene_node.h"

namespace truck {

namespace {
// One-shots kept for the front end to find; older ones have long ended.
constexpr size_t kRecentOneShots = 32;
}  // namespace

double AudioSource::now() const {
  // Sound is not slowed by the time scale: it plays on while paused.
  return node().scene() ? static_cast<double>(runtime().unscaledTime()) : 0.0;
}

void AudioSource::play() {
  playing_ = true;
  startedAt_ = now();
  ++playCount_;
}

void AudioSource::stop() { playing_ = false; }

void AudioSource::playOneShot(const Asset<AudioClip>& sound, float volumeScale) {
  if (!sound) return;
  oneShots_.push_back(OneShot{sound, volumeScale, now(), ++oneShotCount_});
  while (oneShots_.size() > kRecentOneShots) oneShots_.pop_front();
}

bool AudioSource::isPlaying() const {
  if (!playing_ || !clip) return false;
  if (loop || clip->length <= 0.f) return true;
  return now() - startedAt_ < clip->length;
}

float AudioSource::time() const {
  // Past this test clip is set, which the reads of clip->length below need.
  if (!isPlaying()) return 0.f;
  double t = now() - startedAt_;
  // A looping 2-second clip started 5 seconds ago reads 1.
  if (loop && clip->length > 0.f) t = std::fmod(t, static_cast<double>(clip->length));
  return static_cast<float>(t);
}

int AudioSource::playingOneShots() const {
  double t = now();
  int n = 0;
  // A one-shot of unknown length counts just while the clock still reads its start time.
  for (auto& s : oneShots_)
    if (s.clip->length <= 0.f ? s.startedAt == t : t - s.startedAt < s.clip->length) ++n;
  return n;
}

void AudioSource::onEnable() {
  if (playOnAwake && clip) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::describe(Describer& d) {
  d.field("clip", clip).field("loop", loop).field("playOnAwake", playOnAwake)
   .field("volume", volume).field("mute", mute)
   .call("play", &AudioSource::play).call("stop", &AudioSource::stop);
}

}  // namespace truck
