#include "platform/ui/button.h"

namespace truck {

void Button::press() {
  if (canPress()) onClick.invoke();
}

void Button::describe(Describer& d) {
  d.field("onClick", onClick).field("interactable", interactable).call("press", &Button::press);
}

}  // namespace truck
