/*
 * Runs onClick only while canPress() holds; a refused press does nothing and reports nothing.
 */
#include "platform/ui/button.h"

namespace truck {

void Button::press() {
  if (canPress()) onClick.invoke();
}

void Button::describe(Describer& d) {
  d.field("onClick", onClick).field("interactable", interactable).field("key", key).call("press", &Button::press);
}

}  // namespace truck
