// The button-click sound, played on top of whatever its source plays.
#pragma once
#include "platform/media/audio_clip.h"
#include "platform/scene/game_script.h"
#include "platform/core/link.h"

namespace truck {

class AudioSource;

class Audios : public GameScript {
 public:
  Link<AudioSource> audioSource;  // replaced at start by the source on this node
  Asset<AudioClip> buttonClick;

  // One click, overlapping any still sounding.
  void buttonClickk();

  void start() override;
  void describe(Describer& d) override;
};

}  // namespace truck
