/*
 * Gives the describer a text label's fields and its setText call.
 */
#include "platform/ui/text_label.h"

namespace truck {

void TextLabel::describe(Describer& d) {
  d.field("text", text).field("fontSize", fontSize).field("color", color).call("setText", &TextLabel::setText);
}

}  // namespace truck
