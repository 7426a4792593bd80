// Music switching by number and the button click's one-shots.
#include "platform/media/audio_source.h"
#include "world/audios.h"
#include "world/music_manager.h"
#include "world_fixture.h"

namespace truck {
namespace {

// Each call makes a separate clip object, so the tests can tell pieces apart by comparing data
// pointers.
Asset<AudioClip> clip(const std::string& name) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  return {name + ".json", c};
}

class Music : public testing::WorldFixture {
 protected:
  Music() {
    SceneNode& n = node("Music");
    source = &n.add<AudioSource>();
    // Keeps the source silent at start, so the play count reflects musicPlay calls alone.
    source->playOnAwake = false;
    music = &n.add<musicManager>();
    music->audioClip1 = clip("one");
    music->audioClip2 = clip("two");
    music->audioClip3 = clip("three");
  }
  AudioSource* source;
  musicManager* music;
};

TEST_F(Music, NumbersPickAPieceFromItsStartOrStop) {
  begin();
  rt.frame(0.02f);
  music->musicPlay(1);
  // 30 frames of 0.02 s are 0.6 s of playing, enough to pass the 0.5 s mark. The zero position
  // after the next switch then proves a restart.
  rt.frames(30, 0.02f);
  EXPECT_EQ(source->clip.data, music->audioClip1.data);
  EXPECT_GT(source->time(), 0.5f);

  music->musicPlay(2);
  EXPECT_EQ(source->clip.data, music->audioClip2.data);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.f);
  EXPECT_EQ(source->playCount(), 2u);

  music->musicPlay(3);
  EXPECT_EQ(source->clip.data, music->audioClip3.data);
  // Four is the stop number; it has no clip of its own.
  music->musicPlay(4);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(Music, OtherNumbersChangeNothing) {
  begin();
  rt.frame(0.02f);
  music->musicPlay(2);
  for (int n : {0, 5, -1, 99}) {
    music->musicPlay(n);
    EXPECT_TRUE(source->isPlaying()) << n;
    EXPECT_EQ(source->clip.data, music->audioClip2.data) << n;
    // The count staying at 1 shows that the piece was not restarted either, which the clip and
    // playing checks alone would miss.
    EXPECT_EQ(source->playCount(), 1u) << n;
  }
}

TEST_F(Music, WithoutASourceOnItsNodeNothingHappens) {
  // The fixture's source sits on another node, and its count of 0 at the end shows that this
  // manager did not borrow it.
  SceneNode& bare = node("Bare");
  auto& m = bare.add<musicManager>();
  m.audioClip1 = clip("one");
  begin();
  rt.frame(0.02f);
  m.musicPlay(1);
  m.musicPlay(4);
  EXPECT_EQ(source->playCount(), 0u);
}

TEST(ButtonClick, PlaysOnTopOfTheMusicAndOverlapsItself) {
  Runtime rt;
  auto s = std::make_unique<Scene>(rt, "Menu");
  SceneNode& n = s->createNode("Sound");
  auto& src = n.add<AudioSource>();
  src.clip = clip("theme");
  src.loop = true;
  auto& sfx = n.add<Audios>();
  sfx.buttonClick = clip("click");
  rt.replaceScene(std::move(s));
  rt.frame(0.02f);
  // Nothing here calls play: the source starts its theme by itself, which accounts for the single
  // play counted at the end.
  ASSERT_TRUE(src.isPlaying());
  ASSERT_EQ(sfx.audioSource.get(), &src);
  sfx.buttonClickk();
  sfx.buttonClickk();
  // Clicks are counted as one-shots, apart from the play count, so two in a row leave the looping
  // theme running.
  EXPECT_EQ(src.oneShotCount(), 2u);
  EXPECT_EQ(src.recentOneShots().back().clip.data, sfx.buttonClick.data);
  EXPECT_TRUE(src.isPlaying());
  EXPECT_EQ(src.playCount(), 1u);
}

TEST(ButtonClick, TakesTheSourceOnItsOwnNodeAtStart) {
  Runtime rt;
  auto s = std::make_unique<Scene>(rt, "Menu");
  SceneNode& other = s->createNode("Other");
  auto& elsewhere = other.add<AudioSource>();
  SceneNode& n = s->createNode("Sound");
  auto& own = n.add<AudioSource>();
  auto& sfx = n.add<Audios>();
  // Set to the wrong source on purpose: start-up replaces it with the one on the same node.
  sfx.audioSource = &elsewhere;
  sfx.buttonClick = clip("click");
  rt.replaceScene(std::move(s));
  rt.frame(0.02f);
  EXPECT_EQ(sfx.audioSource.get(), &own);
  sfx.buttonClickk();
  EXPECT_EQ(own.oneShotCount(), 1u);
  EXPECT_EQ(elsewhere.oneShotCount(), 0u);
}

}  // namespace
}  // namespace truck
