// A hidden collectible: touching it counts one more egg, pauses the game and
// opens the egg panel; driving out of it removes it for the rest of the scene.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/scene/scene_node.h"

namespace truck {

class easterEgg : public GameScript {
 public:
  Link<SceneNode> eggsPanel;  // shown when the egg is collected

  void onTriggerEnter(Collider& other) override;  // collects, unless the latch is set
  void onTriggerExit(Collider& other) override;   // clears the latch and removes the egg
  void describe(Describer& d) override;
};

}  // namespace truck
