// The mission scene's pause panel: enabling its node stops game time; its
// buttons resume play or go back to the menu.
#pragma once
#include "platform/scene/game_script.h"

namespace truck {

class PauseMenu : public GameScript {
 public:
  // Normal speed again, and the panel closes.
  void Resume();
  // Normal speed again, no mission chosen, and back to the menu.
  void Home();

  // Pauses: physics, driving, the job time, the clock and timed waits stop.
  void onEnable() override;
  void describe(Describer& d) override;
};

}  // namespace truck
