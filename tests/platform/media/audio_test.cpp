// Audio state kept by the runtime: a source's main track, overlapping
// one-shots, play-on-awake and the listener's mute.
#include <gtest/gtest.h>

#include "platform/media/audio_listener.h"
#include "platform/media/audio_source.h"
#include "platform/scene/runtime.h"

namespace truck {
namespace {

// Makes a clip without reading a sound file; only the length matters to the tests here. The path
// is copied into file and name before it is moved into the asset.
Asset<AudioClip> clip(std::string path, float length) {
  auto c = std::make_shared<AudioClip>();
  c->file = "/sounds/" + path + ".wav";
  c->name = path;
  c->length = length;
  return {std::move(path), std::move(c)};
}

struct AudioFixture : ::testing::Test {
  Runtime rt;
  SceneNode* node = nullptr;
  AudioSource* src = nullptr;
  AudioFixture() {
    auto s = std::make_unique<Scene>(rt, "Audio");
    node = &s->createNode("Music");
    src = &node->add<AudioSource>();
    // Switched off before the scene goes in, so nothing plays by itself and the play counts start
    // from 0.
    src->playOnAwake = false;
    // The scene changes owner but stays where it is in memory, so node and src remain valid.
    rt.replaceScene(std::move(s));
  }
};

TEST_F(AudioFixture, PlayRestartsFromTheStartAndEndsWithTheClip) {
  src->clip = clip("a", 1.f);
  src->play();
  EXPECT_TRUE(src->isPlaying());
  rt.frames(30, 0.02f);
  EXPECT_NEAR(src->time(), 0.6f, 1e-3f);
  src->play();
  EXPECT_EQ(src->playCount(), 2u);
  EXPECT_NEAR(src->time(), 0.f, 1e-6f);
  // 51 frames are 1.02 s, one frame past the 1 s clip, so rounding in the summed time cannot keep
  // it playing.
  rt.frames(51, 0.02f);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioFixture, LoopAndUnknownLengthPlayUntilStopped) {
  src->clip = clip("loop", 1.f);
  src->loop = true;
  src->play();
  rt.frames(60, 0.02f);
  EXPECT_TRUE(src->isPlaying());
  // 60 frames are 1.2 s, so a looping 1 s clip is 0.2 s into its second round.
  EXPECT_NEAR(src->time(), 0.2f, 1e-3f);
  src->stop();
  EXPECT_FALSE(src->isPlaying());
  src->loop = false;
  // A length of 0 means the length is unknown: 10 s of frames do not end the clip, only stop() or
  // reachedEnd() does.
  src->clip = clip("unknown", 0.f);
  src->play();
  rt.frames(500, 0.02f);
  EXPECT_TRUE(src->isPlaying());
  src->reachedEnd();  // the front end heard it end
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioFixture, PlaysOnWhileTheGameIsPaused) {
  src->clip = clip("a", 1.f);
  // Scale 0 halts game time, but the source advances by the frame's own time: 0.6 s after 30
  // frames, and past the 1 s end after 60.
  rt.setTimeScale(0);
  src->play();
  rt.frames(30, 0.02f);
  EXPECT_NEAR(src->time(), 0.6f, 1e-3f);
  rt.frames(30, 0.02f);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioFixture, OneShotsOverlapWithoutTouchingTheMainTrack) {
  src->clip = clip("music", 10.f);
  src->play();
  auto click = clip("click", 0.1f);
  src->playOneShot(click);
  // The same clip may play over itself. Serials count from 1, so the second shot has serial 2.
  src->playOneShot(click, 0.5f);
  EXPECT_EQ(src->playingOneShots(), 2);
  EXPECT_EQ(src->oneShotCount(), 2u);
  EXPECT_EQ(src->recentOneShots().back().serial, 2u);
  EXPECT_FLOAT_EQ(src->recentOneShots().back().volume, 0.5f);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(src->playCount(), 1u);
  // 0.2 s outlasts both 0.1 s clicks. The number playing drops to 0 while the total stays 2.
  rt.frames(10, 0.02f);
  EXPECT_EQ(src->playingOneShots(), 0);
  // An empty clip plays nothing and is not counted.
  src->playOneShot({});
  EXPECT_EQ(src->oneShotCount(), 2u);
}

TEST_F(AudioFixture, PlayOnAwakeStartsOnEachEnableAndDisableStops) {
  src->clip = clip("a", 5.f);
  src->playOnAwake = true;
  // The scene already runs, so play-on-awake can only act through a new enable. Two are made here,
  // hence a play count of 2.
  node->setActive(false);
  node->setActive(true);
  EXPECT_TRUE(src->isPlaying());
  node->setActive(false);
  EXPECT_FALSE(src->isPlaying());
  node->setActive(true);
  EXPECT_EQ(src->playCount(), 2u);
}

TEST_F(AudioFixture, NoSoundWithoutAnEnabledListener) {
  EXPECT_FALSE(AudioListener::audible(rt.scene()));
  AudioListener& l = rt.scene().createNode("Camera").add<AudioListener>();
  EXPECT_TRUE(AudioListener::audible(rt.scene()));
  l.setEnabled(false);
  EXPECT_FALSE(AudioListener::audible(rt.scene()));
  // Writing the field and then calling onFieldsChanged() must do the same as setEnabled(true).
  ASSERT_TRUE(readField(l, "enabled", true));
  l.onFieldsChanged();
  EXPECT_TRUE(AudioListener::audible(rt.scene()));
}

}  // namespace
}  // namespace truck
