// An on/off switch; a change of state runs onValueChanged with the new value.
// The front end draws it as a check box at the left of its rectangle; a
// picture of its own (a check mark, a lit lamp) shows only while it is on.
#pragma once
#include "platform/core/link.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"

namespace truck {

class Image;

class Toggle : public Component {
 public:
  bool isOn = false;
  Event onValueChanged;  // passes the new state on
  bool interactable = true;
  Link<Image> graphic;   // enabled while on, disabled while off

  // Sets the state; onValueChanged runs only when it changes.
  void setIsOn(bool on);
  // A click on the switch: flips it when interactable and active.
  void press();

  void onEnable() override { showState(); }
  void onFieldsChanged() override { showState(); }
  void describe(Describer& d) override;

 private:
  void showState();
};

}  // namespace truck
