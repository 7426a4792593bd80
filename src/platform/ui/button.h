// A push button: pressing it runs its onClick event. A key of its own
// ("escape" for a pause button) presses it too while it shows.
#pragma once
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/event.h"

namespace truck {

class Button : public Component {
 public:
  Event onClick;
  bool interactable = true;
  std::string key;  // a key's name that presses it while it is drawn; "" for none

  // What a click does: runs onClick when interactable, enabled and on an
  // active node; otherwise nothing. The front end and tests both call this.
  void press();
  bool canPress() const { return interactable && isActiveAndEnabled(); }

  void describe(Describer& d) override;
};

}  // namespace truck
