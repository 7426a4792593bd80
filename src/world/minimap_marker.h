// A map icon held above the object it marks: its world offset from the
// parent is fixed at start, and it stays level, turning with the parent's
// heading only.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class MinimapMarker : public GameScript {
 public:
  void start() override;
  void update() override;
  void describe(Describer& d) override;

 private:
  Vec3 offset{0.f};        // icon minus parent, in world axes, taken at start
  Link<SceneNode> parent;  // the icon's parent at start; reparenting later is ignored
};

}  // namespace truck
