// The ambient sound plays only for the stored setting 3.
#include "garage/settings_loader.h"

#include <optional>

#include "garage/garage_fixture.h"
#include "state/keys.h"

namespace truck {
namespace {

// Builds a looping sound source and a SettingsLoader that points at it, stores a setting, and
// checks after the first frame whether the source is playing.
struct AmbientSound : testing::SceneFixture {
  AudioSource& ambient() {
    SceneNode& n = node("Ambient");
    auto& source = n.add<AudioSource>();
    source.clip = {"wind.ogg", std::make_shared<AudioClip>()};
    source.loop = true;
    return source;
  }
};

TEST_F(AmbientSound, PlaysOnlyForTheSetting3) {
  struct Case {
    std::optional<int> stored;
    bool playOnAwake;
    bool playing;
  };
  // The pair with setting 3 shows that the loader starts the source even when playOnAwake is off.
  // The other rows have it on, so silence there is the loader's doing.
  const Case cases[] = {
      {std::nullopt, true, false}, {0, true, false}, {1, true, false}, {2, true, false},
      {4, true, false},            {3, false, true}, {3, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "missing");
    // The waiting scene holds a reference to the old runtime, so it is dropped before that runtime
    // is replaced.
    pending.reset();
    rt = makeGameRuntime();
    pending = std::make_unique<Scene>(*rt, "Map");
    if (c.stored) store().setInt(keys::kAmbientSound, *c.stored);
    AudioSource& source = ambient();
    source.playOnAwake = c.playOnAwake;
    node("Settings").add<SettingsLoader>().AmbiantSound = &source;
    begin();
    EXPECT_EQ(source.isPlaying(), c.playing);
  }
}

}  // namespace
}  // namespace truck
