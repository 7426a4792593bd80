// Spins its node by a fixed Euler step on every physics step, so the rate
// follows the fixed step (250 degrees a second at the default 50 steps).
#pragma once
#include "platform/scene/game_script.h"

namespace truck {

class Rotate : public GameScript {
 public:
  void fixedUpdate() override;
  void describe(Describer& d) override;

 private:
  Vec3 vector3{0.f, 5.f, 0.f};  // Euler degrees added to the world angles each step
};

}  // namespace truck
