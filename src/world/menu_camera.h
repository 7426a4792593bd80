// A menu camera that switches its own node off when it finds itself in a
// garage scene, where the garage's own camera takes over.
#pragma once
#include "platform/scene/game_script.h"

namespace truck {

class MenuCamera : public GameScript {
 public:
  void start() override;
  void describe(Describer& d) override;
};

}  // namespace truck
