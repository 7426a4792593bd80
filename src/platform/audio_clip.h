// A sound file a scene names by path, shared by every source that plays it.
#pragma once
#include <string>

#include "platform/describe.h"

namespace truck {

class AudioClip : public Describable {
 public:
  std::string file;  // absolute path of the sound
  std::string name;  // the file's name without folder and extension

  void describe(Describer& d) override { d.field("file", file).field("name", name); }
};

}  // namespace truck
