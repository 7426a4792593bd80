// An on-screen text whose string the game sets.
#pragma once
#include <string>

#include "platform/component.h"

namespace truck {

class TextLabel : public Component {
 public:
  std::string text;
  int fontSize = 14;
  Color color{1.f, 1.f, 1.f, 1.f};

  void setText(std::string t) { text = std::move(t); }
  void describe(Describer& d) override;
};

}  // namespace truck
