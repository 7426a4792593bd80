// A fork lift's travel, for the editing view: the fork, its mast and the
// fork's start and end points. The running game draws nothing for it.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/media/mesh_renderer.h"
#include "platform/scene/scene_node.h"

namespace truck {

class HelpedFork : public GameScript {
 public:
  MeshShape platformMesh = MeshShape::Box;  // drawn as a wire frame at both ends while editing
  Link<SceneNode> fork;
  Link<SceneNode> mast;
  Link<SceneNode> startPos;
  Link<SceneNode> endPos;

  void describe(Describer& d) override;
};

}  // namespace truck
