// An arrow turned by where a waypoint lies around the truck: the angle comes
// from the waypoint's right and up coordinates in the truck's own frame.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class NAVIGATE : public GameScript {
 public:
  Link<SceneNode> arrow;     // the arrow that is turned
  Link<SceneNode> waypoint;  // what is pointed at; empty: the arrow stays put

  // Finds the truck once: one added to the scene later is not followed.
  void start() override;
  void update() override;
  void describe(Describer& d) override;

 private:
  Link<SceneNode> playerTransform;  // the node of the scene's first vehicle rig
};

}  // namespace truck
