// Plays the scene's audio sources through SDL audio: each source's main
// clip from its start (looping or not) and its one-shot sounds on top, at
// the source's volume; all quiet while no audio listener is active. WAV
// clips play; other kinds are named once on standard error and stay
// silent. Without an audio device the game runs silent.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/link.h"

namespace truck {

class AudioClip;
class AudioSource;
class Scene;

class AudioPlayer {
 public:
  AudioPlayer();
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // Opens the default device; false (and silent play) when there is none.
  bool open();
  // Works without a device at this format: the caller mixes (tests).
  void openWithoutDevice(int rate, int channels);
  bool isOpen() const { return active_; }
  const std::string& deviceError() const { return error_; }

  // Once a frame: starts, stops and tunes sounds to match the sources.
  void sync(Scene& scene, double unscaledTime);
  // Sounds playing now, the main tracks and one-shots together.
  int voiceCount() const;

  // Decoded samples of a clip, converted to the device's format; null
  // when it cannot be played. Public for tests.
  struct Samples {
    std::vector<float> data;  // interleaved, device channels
    int channels = 2;
    int rate = 48000;
    size_t frames() const { return data.size() / static_cast<size_t>(channels); }
  };
  std::shared_ptr<const Samples> samples(const AudioClip& clip);
  // Mixes the next frames of sound, as the device does on its own thread.
  void mix(float* out, int frames);

 private:
  struct Voice;
  struct Track;
  static void mixCallback(void* self, uint8_t* stream, int len);
  void lock() const;
  void unlock() const;
  uint64_t startVoice(std::shared_ptr<const Samples> s, bool loop, float gain, size_t at);

  uint32_t device_ = 0;
  bool active_ = false;  // a device, or a caller that mixes
  int channels_ = 2, rate_ = 48000;
  std::string error_;
  std::unordered_map<std::string, std::shared_ptr<const Samples>> clips_;
  std::unordered_set<std::string> unplayable_;
  std::vector<std::unique_ptr<Track>> tracks_;
  std::vector<AudioSource*> sources_;
  // Shared with the audio thread under the device lock.
  std::vector<Voice> voices_;
  float master_ = 1.f;
  uint64_t nextVoice_ = 1;
};

}  // namespace truck
