// A chase camera: glides behind and above its target and looks at it, after
// every other per-frame update, so the driven truck is always in view.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"

namespace truck {

class FollowCamera : public GameScript {
 public:
  Link<SceneNode> target;  // the node followed (the truck)
  float distance = 14.f;   // behind the target, along its heading
  float height = 6.f;      // above the target
  float lookHeight = 2.f;  // the point looked at, above the target's origin
  float damping = 4.f;     // how fast it closes on its place, per second

  void start() override;
  void lateUpdate() override;
  void describe(Describer& d) override;

 private:
  Vec3 wanted() const;
};

}  // namespace truck
