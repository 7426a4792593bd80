/*
 * Stores the finished text before invoking onEndEdit, so a listener that reads the field sees the
 * new value.
 */
#include "platform/ui/input_field.h"

namespace truck {

void InputField::endEdit(std::string t) {
  text = std::move(t);
  onEndEdit.invoke(Json(text));
}

void InputField::describe(Describer& d) {
  d.field("text", text)
      .field("onEndEdit", onEndEdit)
      .field("interactable", interactable)
      .call("endEdit", &InputField::endEdit);
}

}  // namespace truck
