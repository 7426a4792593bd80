// A fuel station's on-screen controls: shown while something stands in the
// station's trigger volume, put away when it leaves.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/scene/scene_node.h"

namespace truck {

class fuel : public GameScript {
 public:
  Link<SceneNode> fuelCanvas;  // the station's controls
  Link<SceneNode> fuelPanel;   // the refuel panel the controls open
  Link<SceneNode> fuelButton;  // the control that opens the panel

  void onTriggerStay(Collider& other) override;  // shows the controls
  void onTriggerExit(Collider& other) override;  // closes them and the panel
  void describe(Describer& d) override;
};

}  // namespace truck
