// A picture file (PNG or JPEG) a scene names by path, shared by every node
// that shows it; the front end decodes it when it draws.
#pragma once
#include <string>

#include "platform/scene/describe.h"

namespace truck {

class Picture : public Describable {
 public:
  std::string file;  // absolute path of the picture

  void describe(Describer& d) override { d.field("file", file); }
};

}  // namespace truck
