// The mission mode's on-screen arrow: turned in the screen plane towards a
// target as seen from above. Hidden when created; mission mode shows it
// through the class-wide instance and sets its target.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class Arrow2DRotation : public GameScript {
 public:
  static Link<Arrow2DRotation> instance;  // the arrow created last

  Link<SceneNode> _target;  // what the arrow points at; empty: the arrow stays put
  float rotOffset = 0.f;    // added to the heading to match the drawn image
  Link<SceneNode> camera;   // the camera whose view the arrow is drawn over

  void awake() override;
  void update() override;
  void describe(Describer& d) override;
};

}  // namespace truck
