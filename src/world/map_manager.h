// Opens and closes the full-screen map; the game runs at a fifth of its
// speed while the map is open.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class MapManager : public GameScript {
 public:
  Link<SceneNode> MiniMap;  // the small map view; not switched here
  Link<SceneNode> BigMap;   // the full-screen map

  // The map button: closes an open big map (time scale 1) or opens it (0.2).
  void asdasda();
  void describe(Describer& d) override;
};

}  // namespace truck
