// A parking cue: when a parking spot ("parkyap") enters its trigger volume,
// it shows the timer display. Nothing hides it again.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class parket : public GameScript {
 public:
  Link<SceneNode> TimerCountMen;  // shown when a parking spot is reached

  void onTriggerEnter(Collider& other) override;
  void describe(Describer& d) override;
};

}  // namespace truck
