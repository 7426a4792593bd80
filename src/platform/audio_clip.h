// A sound as a shared data asset: the sound file the front end plays and
// its length, by which the runtime knows when a playing source falls quiet.
//   {"type": "AudioClip", "file": "click.wav", "length": 0.25}
#pragma once
#include <string>

#include "platform/describe.h"

namespace truck {

class AudioClip : public Describable {
 public:
  std::string file;     // sound file, relative to the asset's own file
  float length = 0.f;   // seconds; 0 when unknown (plays until stopped)

  void describe(Describer& d) override;
};

}  // namespace truck
