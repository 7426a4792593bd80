// A pointer in the 3D scene that keeps its forward axis on the first node
// tagged "Finish" or "Cargo", looking the tag up again once that node is gone.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class arrowDirection : public GameScript {
 public:
  bool isFinish = false;   // true: the "Finish" node; false: a "Cargo" piece
  Link<SceneNode> target;  // what is pointed at; found by tag while empty

  void update() override;
  void describe(Describer& d) override;
};

}  // namespace truck
