// An on-screen text whose string the game sets. On a node with a
// RectTransform it is drawn centred in that rectangle (wrapped to its
// width), fontSize in screen pixels. On a node without one it stands in the
// world (a number plate, a sign): centred on the node in its x-y plane,
// facing along its forward axis (readable from in front of the node), each
// line fontSize / 10 world units tall, times the node's scale.
#pragma once
#include <string>
#include <string_view>

#include "platform/scene/component.h"

namespace truck {

class TextLabel : public Component {
 public:
  std::string text;
  int fontSize = 14;
  Color color{1.f, 1.f, 1.f, 1.f};

  void setText(std::string t) { text = std::move(t); }
  // The same into the text's own buffer: a number changing every second
  // costs no allocation once the buffer is big enough.
  void assignText(std::string_view t) { text.assign(t); }
  void describe(Describer& d) override;
};

}  // namespace truck
