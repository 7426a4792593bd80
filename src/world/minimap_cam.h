// The minimap camera: follows its target (the truck) from behind and above,
// easing position and rotation a fixed fraction of the way each frame.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class MinimapCam : public GameScript {
 public:
  Link<SceneNode> target;       // what is followed; empty: the camera stays put
  float distance = 0.f;         // behind the target, along its backward direction
  float height = 0.f;           // above the target, along world up
  float rotationDamping = 0.f;  // fraction of the remaining turn made each frame, 0..1
  float moveDamping = 0.f;      // fraction of the remaining way moved each frame, 0..1

  // Where the camera aims to be: behind and above the target (where it
  // stands, without one).
  Vec3 goalPosition() const;

  // After every other frame step, so the target has already moved.
  void lateUpdate() override;
  void describe(Describer& d) override;
};

}  // namespace truck
