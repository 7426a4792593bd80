// Plays one of three music pieces, or stops the music, by number.
#pragma once
#include "platform/media/audio_clip.h"
#include "platform/scene/game_script.h"
#include "platform/core/link.h"

namespace truck {

class AudioSource;

class musicManager : public GameScript {
 public:
  Asset<AudioClip> audioClip1, audioClip2, audioClip3;

  // 1 to 3: that piece from its start, replacing what played; 4: stop;
  // anything else: nothing.
  void musicPlay(int i);

  void start() override;
  void describe(Describer& d) override;

 private:
  Link<AudioSource> audioSource;  // the source on this node, found at start
};

}  // namespace truck
