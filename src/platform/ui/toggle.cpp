#include "platform/ui/toggle.h"

namespace truck {

void Toggle::setIsOn(bool on) {
  if (on == isOn) return;
  isOn = on;
  onValueChanged.invoke(Json(on));
}

void Toggle::press() {
  if (interactable && isActiveAndEnabled()) setIsOn(!isOn);
}

void Toggle::describe(Describer& d) {
  d.field("isOn", isOn)
      .field("onValueChanged", onValueChanged)
      .field("interactable", interactable)
      .call("setIsOn", &Toggle::setIsOn)
      .call("press", &Toggle::press);
}

}  // namespace truck
