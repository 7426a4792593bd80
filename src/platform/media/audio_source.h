// A sound emitter on a node: one clip played from the start (looping or
// not) and one-shot sounds on top that overlap. The runtime keeps what is
// playing; the front end turns it into sound.
#pragma once
#include <cstdint>
#include <deque>

#include "platform/media/audio_clip.h"
#include "platform/scene/component.h"

namespace truck {

class AudioSource : public Component {
 public:
  Asset<AudioClip> clip;
  bool loop = false;
  bool playOnAwake = true;  // plays the clip each time the source is enabled
  float volume = 1.f;
  bool mute = false;

  // One sound started by playOneShot().
  struct OneShot {
    Asset<AudioClip> clip;
    float volume = 1.f;
    double startedAt = 0;  // unscaled runtime seconds
    uint64_t serial = 0;   // 1 for the source's first one-shot, and so on
  };

  // Plays the clip from its start, replacing what the main track played.
  void play();
  void stop();
  // Plays a clip once on top of everything else; the main track goes on.
  void playOneShot(const Asset<AudioClip>& sound, float volumeScale = 1.f);
  // The front end's word that the main track's sound came to its end (for
  // clips whose length the runtime does not know).
  void reachedEnd() {
    if (!loop) playing_ = false;
  }

  // The main track is playing: started and not stopped, and, unless it
  // loops, not yet past the clip's known length or reported ended.
  bool isPlaying() const;
  // Seconds into the main track's clip (wrapped when looping).
  float time() const;
  // How often play() started the main track; the front end restarts its
  // sound whenever this changes.
  uint64_t playCount() const { return playCount_; }
  // Every one-shot ever started, and the recent ones (the front end plays
  // those with a serial it has not seen).
  uint64_t oneShotCount() const { return oneShotCount_; }
  const std::deque<OneShot>& recentOneShots() const { return oneShots_; }
  // One-shots still sounding now, by their clips' lengths.
  int playingOneShots() const;

  void onEnable() override;
  void onDisable() override;
  void describe(Describer& d) override;

 private:
  double now() const;
  bool playing_ = false;
  double startedAt_ = 0;
  uint64_t playCount_ = 0, oneShotCount_ = 0;
  std::deque<OneShot> oneShots_;
};

}  // namespace truck
