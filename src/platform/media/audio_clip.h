// A sound file a scene names by path, shared by every source that plays it.
#pragma once
#include <string>

#include "platform/scene/describe.h"

namespace truck {

class AudioClip : public Describable {
 public:
  std::string file;  // absolute path of the sound
  std::string name;  // the file's name without folder and extension
  // Seconds, when known (a data asset may give it): by it a source that
  // does not loop falls quiet; 0 plays until stopped.
  float length = 0.f;

  void describe(Describer& d) override { d.field("file", file).field("name", name).field("length", length); }
};

}  // namespace truck
