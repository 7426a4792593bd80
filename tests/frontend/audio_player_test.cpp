// Sound as the player hears it: the shipped clips decode, sources start,
// stop and restart their sounds, one-shots ring on top, a clip that ends
// tells its source, and the listener and mute silence everything. The
// player mixes here without a device, as the device's thread would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "frontend/audio_player.h"
#include "platform/media/audio_listener.h"
#include "platform/media/audio_source.h"
#include "platform/scene/runtime.h"

namespace truck {
namespace {

namespace fs = std::filesystem;

const fs::path kSounds = fs::path(TRUCK_TEST_DIR) / ".." / "scenes" / "sounds";

struct Sound : ::testing::Test {
  Runtime rt;
  AudioPlayer player;
  std::vector<float> buffer;

  Sound() {
    player.openWithoutDevice(48000, 2);
    Json scene = Json::parse(R"({"name": "Sounds", "nodes": [
      {"name": "Ears", "components": [{"type": "AudioListener"}]},
      {"name": "Music", "components": [{"type": "AudioSource", "clip": "music_menu.wav", "loop": true}]},
      {"name": "Click", "components": [{"type": "AudioSource", "clip": "click.wav", "playOnAwake": false}]}]})");
    rt.scenes().loadJsonNow(scene, kSounds / "scene.json");
  }
  AudioSource& source(const char* path) { return *rt.scene().findNode(path)->get<AudioSource>(); }
  void sync() { player.sync(rt.scene(), rt.unscaledTime()); }
  // Mixes this many seconds; the loudest sample heard.
  float listen(double seconds) {
    buffer.assign(static_cast<size_t>(seconds * 48000) * 2, 0.f);
    player.mix(buffer.data(), static_cast<int>(buffer.size() / 2));
    float peak = 0;
    for (float v : buffer) peak = std::max(peak, std::fabs(v));
    return peak;
  }
};

TEST_F(Sound, TheShippedClipsDecodeAtTheirLengths) {
  struct Case {
    const char* file;
    double seconds;
  } cases[] = {{"engine.wav", 1.0},      {"click.wav", 0.06},       {"earnings.wav", 1.3},
               {"music_menu.wav", 8.0},  {"music_road.wav", 8.0},   {"music_night.wav", 8.0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    AudioClip clip;
    clip.file = (kSounds / c.file).string();
    auto s = player.samples(clip);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->channels, 2);
    EXPECT_NEAR(static_cast<double>(s->frames()) / 48000.0, c.seconds, 0.01);
  }
  AudioClip other;
  other.file = (kSounds / "missing.ogg").string();
  EXPECT_FALSE(player.samples(other));
}

TEST_F(Sound, ASourcePlaysItsClipAndStopsAndOneShotsRingOnTop) {
  sync();
  EXPECT_EQ(player.voiceCount(), 1);  // the music, played on awake
  EXPECT_GT(listen(0.5), 0.01f);
  source("/Music").stop();
  sync();
  EXPECT_EQ(player.voiceCount(), 0);
  EXPECT_EQ(listen(0.1), 0.f);
  source("/Music").play();
  source("/Music").playOneShot(source("/Click").clip);
  source("/Music").playOneShot(source("/Click").clip);
  sync();
  EXPECT_EQ(player.voiceCount(), 3);
  listen(0.1);  // the clicks are 0.06 s long
  sync();
  EXPECT_EQ(player.voiceCount(), 1);
}

TEST_F(Sound, AClipThatComesToItsEndTellsItsSource) {
  AudioSource& click = source("/Click");
  click.play();
  sync();
  EXPECT_TRUE(click.isPlaying());
  listen(0.1);
  sync();
  EXPECT_FALSE(click.isPlaying());
  // Played again, it sounds again from its start.
  click.play();
  sync();
  EXPECT_GT(listen(0.03), 0.01f);
}

TEST_F(Sound, NoListenerOrAMutedSourceIsSilent) {
  sync();
  rt.scene().findNode("/Ears")->get<AudioListener>()->setEnabled(false);
  sync();
  EXPECT_EQ(listen(0.2), 0.f);
  rt.scene().findNode("/Ears")->get<AudioListener>()->setEnabled(true);
  sync();
  float loud = listen(0.2);
  EXPECT_GT(loud, 0.01f);
  source("/Music").volume = 0.5f;
  sync();
  EXPECT_LT(listen(0.2), loud);
  source("/Music").mute = true;
  sync();
  EXPECT_EQ(listen(0.2), 0.f);
}

TEST_F(Sound, ASourceSwitchedOffOrGoneFallsSilent) {
  sync();
  rt.scene().findNode("/Music")->setActive(false);
  sync();
  EXPECT_EQ(player.voiceCount(), 0);
  rt.scene().findNode("/Music")->setActive(true);  // plays on awake again
  sync();
  EXPECT_EQ(player.voiceCount(), 1);
  rt.scene().destroy(*rt.scene().findNode("/Music"));
  rt.frame(1.f / 60.f);
  sync();
  EXPECT_EQ(player.voiceCount(), 0);
}

}  // namespace
}  // namespace truck
