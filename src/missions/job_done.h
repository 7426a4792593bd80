// The mission result panel: completes the placed mission, shows its prize
// and the time taken, and offers the way back to the menu.
#pragma once
#include <string>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/ui/text_label.h"

namespace truck {

class JobDone : public GameScript {
 public:
  Link<SceneNode> panel;   // the result panel, inactive until a mission is completed
  Link<TextLabel> reward;  // the prize, "N0" + "$"
  Link<TextLabel> time;    // the time taken

  // Completes the scene's mission (pays its prize again on every call),
  // fills both texts and opens the panel. The game runs on behind it.
  void Show();
  // Back to the menu; the chosen mission stays chosen.
  void Continue();

  // Whole seconds of a job time as the panel shows them: "2M 5SN." under an
  // hour (minutes only from one minute on), "1H 2M" from an hour on.
  static std::string timeTaken(float jobTime);

  void describe(Describer& d) override;
};

}  // namespace truck
