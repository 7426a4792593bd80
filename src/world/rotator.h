// Turns its node about its own axes at a steady rate in degrees per second,
// once per frame, whatever the frame rate.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class Rotator : public GameScript {
 public:
  Vec3 dir{0.f};        // axis weights of the turn
  float speed = 100.f;  // degrees per second per unit of dir

  void start() override;
  void update() override;
  void describe(Describer& d) override;

 private:
  Link<SceneNode> target;  // this node, taken at start
  EulerTurn turn_;         // a steady frame time turns by the same angles
};

}  // namespace truck
