/*
 * Once a frame, matches a list of playing voices to the scene's audio sources, while the audio
 * callback sums those voices into the device's buffer. sync decodes clips into a cache keyed by
 * file name, then takes the device lock and starts, ends or retunes voices, with one Track per
 * source remembering what was already acted on. mix moves voices forward and marks finished ones
 * done; a later sync passes that end to the source and drops the voice. sync does nothing until
 * open succeeds or openWithoutDevice is called.
 */
#include "frontend/audio_player.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/media/audio_clip.h"
#include "platform/media/audio_listener.h"
#include "platform/media/audio_source.h"
#include "platform/scene/scene.h"

namespace truck {

namespace {
// One-shots started this recently still sound when their source is first seen.
constexpr double kFreshOneShot = 0.25;
}  // namespace

// One sound being mixed. It shares ownership of its samples, so the audio thread needs no access
// to the clip cache. Ending a voice means setting done; only sync removes it from the list.
struct AudioPlayer::Voice {
  uint64_t id = 0;
  std::shared_ptr<const Samples> samples;
  size_t position = 0;  // in frames
  bool loop = false;
  float gain = 1.f;
  bool done = false;
};

// What sync has already handled for one source. The main voice is kept by id, with 0 for none,
// because elements of voices_ move when the vector grows or shrinks.
struct AudioPlayer::Track {
  Link<AudioSource> source;
  uint64_t playCount = 0;
  uint64_t lastOneShot = 0;
  uint64_t mainVoice = 0;
  bool seen = false;
};

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer() {
  // Closing the device ends the callbacks before the voices they read are destroyed.
  if (device_) SDL_CloseAudioDevice(device_);
}

bool AudioPlayer::open() {
  if (device_) return true;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioPlayer::mixCallback;
  want.userdata = this;
  // Rate and channel count may come back different from the request, but the sample format may
  // not, so the callback can treat its buffer as floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (!device_) {
    error_ = SDL_GetError();
    return false;
  }
  // Set before the device is unpaused, because mixCallback divides by channels_ and clips are
  // converted to this format.
  channels_ = have.channels;
  rate_ = have.freq;
  active_ = true;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioPlayer::openWithoutDevice(int rate, int channels) {
  rate_ = rate;
  channels_ = channels;
  active_ = true;
}

void AudioPlayer::lock() const {
  if (device_) SDL_LockAudioDevice(device_);
}

void AudioPlayer::unlock() const {
  if (device_) SDL_UnlockAudioDevice(device_);
}

// Successes and failures are both remembered by file name, so a bad file is tried and reported
// once. The result has the rate and channels current at decoding, so the player must be opened
// first.
std::shared_ptr<const AudioPlayer::Samples> AudioPlayer::samples(const AudioClip& clip) {
  if (auto it = clips_.find(clip.file); it != clips_.end()) return it->second;
  if (unplayable_.count(clip.file)) return nullptr;
  auto fail = [&](const std::string& why) -> std::shared_ptr<const Samples> {
    std::fprintf(stderr, "truckgame: cannot play %s: %s\n", clip.file.c_str(), why.c_str());
    unplayable_.insert(clip.file);
    return nullptr;
  };
  std::string ext = std::filesystem::path(clip.file).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext != ".wav") return fail("only WAV files play");
  SDL_AudioSpec spec{};
  uint8_t* buf = nullptr;
  uint32_t len = 0;
  if (!SDL_LoadWAV(clip.file.c_str(), &spec, &buf, &len)) return fail(SDL_GetError());
  SDL_AudioStream* stream = SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_F32SYS,
                                               static_cast<uint8_t>(channels_), rate_);
  if (!stream) {
    SDL_FreeWAV(buf);
    return fail(SDL_GetError());
  }
  SDL_AudioStreamPut(stream, buf, static_cast<int>(len));
  // The resampler holds back the last few milliseconds: silence behind the
  // clip pushes them out, and the clip is cut to its own length after.
  const int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
  // A frame is one sample for each channel: 16-bit stereo takes 4 bytes, so 176400 bytes are 44100
  // frames.
  const size_t sourceFrames = frameBytes > 0 ? len / static_cast<uint32_t>(frameBytes) : 0;
  // A tenth of a second, 4410 frames at 44100 Hz. The fill byte comes from the spec because
  // silence in unsigned 8-bit audio is not zero.
  std::vector<uint8_t> silence(static_cast<size_t>(spec.freq / 10) * static_cast<size_t>(frameBytes), spec.silence);
  SDL_AudioStreamPut(stream, silence.data(), static_cast<int>(silence.size()));
  SDL_AudioStreamFlush(stream);
  SDL_FreeWAV(buf);
  auto s = std::make_shared<Samples>();
  s->channels = channels_;
  s->rate = rate_;
  s->data.resize(static_cast<size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(float));
  int got = SDL_AudioStreamGet(stream, s->data.data(), static_cast<int>(s->data.size() * sizeof(float)));
  SDL_FreeAudioStream(stream);
  if (got < 0) return fail(SDL_GetError());
  size_t frames = static_cast<size_t>(got) / sizeof(float) / static_cast<size_t>(channels_);
  // The clip's length at the output rate: 22050 frames at 44100 Hz become 24000 at 48000 Hz.
  // Cutting to it drops the added silence, which would otherwise leave a gap in every loop.
  size_t wanted = static_cast<size_t>(std::llround(static_cast<double>(sourceFrames) * rate_ / spec.freq));
  s->data.resize(std::min(frames, wanted) * static_cast<size_t>(channels_));
  clips_[clip.file] = s;
  return s;
}

// Expects the caller to hold the lock. Returns 0, which is no voice's id, for null or empty
// samples; that test also keeps the remainder below from dividing by zero.
uint64_t AudioPlayer::startVoice(std::shared_ptr<const Samples> s, bool loop, float gain, size_t at) {
  if (!s || s->frames() == 0) return 0;
  Voice v;
  v.id = nextVoice_++;
  v.samples = std::move(s);
  v.loop = loop;
  v.gain = gain;
  // A 48000-frame loop asked to start at 120000 starts at 24000. A one-time sound asked to start
  // past its end is set to its end, and the next mix marks it done.
  v.position = loop ? at % v.samples->frames() : std::min(at, v.samples->frames());
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void AudioPlayer::sync(Scene& scene, double now) {
  if (!active_) return;
  sources_.clear();
  for (auto& root : scene.roots()) root->getAllInChildren(sources_);
  // Decoding happens before the device is locked, so mixing never waits on it.
  for (AudioSource* src : sources_) {
    if (src->clip) samples(*src->clip.data);
    for (auto& shot : src->recentOneShots())
      if (shot.clip) samples(*shot.clip.data);
  }
  lock();
  // Without a listener the voices are mixed at zero gain but still advance, so sounds keep their
  // timing.
  master_ = AudioListener::audible(scene) ? 1.f : 0.f;
  auto voice = [&](uint64_t id) -> Voice* {
    for (auto& v : voices_)
      if (v.id == id) return &v;
    return nullptr;
  };
  for (auto& t : tracks_) t->seen = false;
  for (AudioSource* src : sources_) {
    // A disabled source leaves its track unseen, so the track is dropped below and the source
    // counts as first seen when enabled again.
    if (!src->enabled()) continue;
    Track* track = nullptr;
    for (auto& t : tracks_)
      if (t->source.get() == src) track = t.get();
    // Looks only in the cache filled above, so no file is read while the lock is held; an
    // unplayable clip gives null.
    auto clipSamples = [&](const AudioClip& c) {
      auto it = clips_.find(c.file);
      return it == clips_.end() ? nullptr : it->second;
    };
    const float gain = src->mute ? 0.f : src->volume;
    if (!track) {
      // First seen: what already plays joins in where it has got to.
      tracks_.push_back(std::make_unique<Track>());
      track = tracks_.back().get();
      track->source = src;
      // Taken over now so the comparison below does not restart the sound from its beginning. A
      // source 1.5 seconds in starts at frame 72000 at 48000 Hz.
      track->playCount = src->playCount();
      if (src->isPlaying())
        track->mainVoice = startVoice(clipSamples(*src->clip.data), src->loop, gain,
                                      static_cast<size_t>(std::max(0.f, src->time()) * static_cast<float>(rate_)));
      // Older one-shots are marked as handled: at a time of 10.3, one started at 10.0 is skipped,
      // while one started at 10.1 plays whole in the loop further down.
      for (auto& shot : src->recentOneShots())
        if (now - shot.startedAt > kFreshOneShot) track->lastOneShot = shot.serial;
    }
    track->seen = true;
    // This pointer is good only until startVoice appends to voices_, so the branches below finish
    // with it before starting a new voice.
    Voice* main = voice(track->mainVoice);
    if (src->playCount() != track->playCount) {
      if (main) main->done = true;
      track->playCount = src->playCount();
      track->mainVoice = src->isPlaying() ? startVoice(clipSamples(*src->clip.data), src->loop, gain, 0) : 0;
    } else if (main && !src->isPlaying()) {
      main->done = true;
      track->mainVoice = 0;
    } else if (main && main->done) {
      // The sound came to its end: the source hears of it.
      track->mainVoice = 0;
      src->reachedEnd();
    } else if (main) {
      // Volume and mute changes reach a main voice while it plays; one-shots keep the gain they
      // started with.
      main->gain = gain;
    }
    for (auto& shot : src->recentOneShots()) {
      if (shot.serial <= track->lastOneShot) continue;
      track->lastOneShot = shot.serial;
      if (shot.clip) startVoice(clipSamples(*shot.clip.data), false, gain * shot.volume, 0);
    }
  }
  // Sources gone or switched off fall silent; their one-shots ring out.
  for (auto& t : tracks_)
    if (!t->seen)
      if (Voice* v = voice(t->mainVoice)) v->done = true;
  // Tracks go before voices, so a voice whose track was just dropped is no longer held back by the
  // test below.
  std::erase_if(tracks_, [](const std::unique_ptr<Track>& t) { return !t->seen; });
  std::erase_if(voices_, [&](const Voice& v) {
    if (!v.done) return false;
    for (auto& t : tracks_)
      if (t->mainVoice == v.id) return false;  // told to its source next frame
    return true;
  });
  unlock();
}

int AudioPlayer::voiceCount() const {
  lock();
  int n = 0;
  for (auto& v : voices_) n += v.done ? 0 : 1;
  unlock();
  return n;
}

void AudioPlayer::mixCallback(void* self, uint8_t* stream, int len) {
  auto* p = static_cast<AudioPlayer*>(self);
  // SDL gives the length in bytes: 8192 bytes are 2048 floats, or 1024 stereo frames. SDL holds
  // the device lock during the callback, so mix takes none itself.
  p->mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)) / p->channels_);
}

void AudioPlayer::mix(float* out, int frames) {
  const size_t ch = static_cast<size_t>(channels_);
  std::memset(out, 0, static_cast<size_t>(frames) * ch * sizeof(float));
  for (Voice& v : voices_) {
    if (v.done) continue;
    const float g = v.gain * master_;
    const std::vector<float>& d = v.samples->data;
    const size_t length = v.samples->frames();
    for (int f = 0; f < frames; ++f) {
      // Tested before each read, so a loop can wrap in the middle of a buffer, even several times
      // if the clip is short.
      if (v.position >= length) {
        if (!v.loop) {
          v.done = true;
          break;
        }
        v.position = 0;
      }
      const float* src = &d[v.position * ch];
      for (size_t c = 0; c < ch; ++c) out[static_cast<size_t>(f) * ch + c] += src[c] * g;
      ++v.position;
    }
    // Catches a sound whose last frame falls exactly at the end of this buffer, so its end is
    // known without waiting for another.
    if (!v.loop && v.position >= length) v.done = true;
  }
  // Clamped after summing, since voices add up: two at 0.8 would reach 1.6.
  for (size_t i = 0; i < static_cast<size_t>(frames) * ch; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

}  // namespace truck
