// Starts or stops the scene's ambient sound by the stored setting when the
// scene starts: it plays only for the setting 3.
#pragma once
#include "platform/media/audio_source.h"
#include "platform/scene/game_script.h"

namespace truck {

class SettingsLoader : public GameScript {
 public:
  static constexpr int kAmbientOn = 3;

  Link<AudioSource> AmbiantSound;  // the scene's ambient sound

  void start() override;
  void describe(Describer& d) override;
};

}  // namespace truck
