// A push button: pressing it runs its onClick event.
#pragma once
#include "platform/scene/component.h"
#include "platform/scene/event.h"

namespace truck {

class Button : public Component {
 public:
  Event onClick;
  bool interactable = true;

  // What a click does: runs onClick when interactable, enabled and on an
  // active node; otherwise nothing. The front end and tests both call this.
  void press();
  bool canPress() const { return interactable && isActiveAndEnabled(); }

  void describe(Describer& d) override;
};

}  // namespace truck
