// A text the player types; finishing an edit runs onEndEdit with the text.
// The front end draws the text itself, in a box unless the node has an Image.
#pragma once
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/event.h"

namespace truck {

class InputField : public Component {
 public:
  std::string text;
  Event onEndEdit;  // passes the text on
  bool interactable = true;

  // The player typed t and finished editing.
  void endEdit(std::string t);

  void describe(Describer& d) override;
};

}  // namespace truck
