/*
 * Flips a switch's state, shows or hides its picture to match, then runs its event.
 */
#include "platform/ui/toggle.h"

#include "platform/ui/image.h"

namespace truck {

void Toggle::setIsOn(bool on) {
  if (on == isOn) return;
  isOn = on;
  // The state and picture are updated before the event, so its handlers find both current.
  showState();
  onValueChanged.invoke(Json(on));
}

void Toggle::showState() {
  if (Image* g = graphic.get()) g->setEnabled(isOn);
}

void Toggle::press() {
  if (interactable && isActiveAndEnabled()) setIsOn(!isOn);
}

void Toggle::describe(Describer& d) {
  d.field("isOn", isOn)
      .field("onValueChanged", onValueChanged)
      .field("interactable", interactable)
      .field("graphic", graphic)
      .call("setIsOn", &Toggle::setIsOn)
      .call("press", &Toggle::press);
}

}  // namespace truck
