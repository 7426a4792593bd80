// An on/off switch; a change of state runs onValueChanged with the new value.
// The front end draws it as a check box at the left of its rectangle.
#pragma once
#include "platform/scene/component.h"
#include "platform/scene/event.h"

namespace truck {

class Toggle : public Component {
 public:
  bool isOn = false;
  Event onValueChanged;  // passes the new state on
  bool interactable = true;

  // Sets the state; onValueChanged runs only when it changes.
  void setIsOn(bool on);
  // A click on the switch: flips it when interactable and active.
  void press();

  void describe(Describer& d) override;
};

}  // namespace truck
