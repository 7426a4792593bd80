// The career's job trailer: a job taken shows one of the first three job
// trailers at random behind the truck; a job delivered hides them all.
#pragma once
#include <vector>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"

namespace truck {

class SceneNode;

class trailerManagerCreer : public GameScript {
 public:
  std::vector<Link<SceneNode>> dorseler;  // job trailers, hitched and hidden at the start
  Link<SceneNode> trailerButton;          // the career trailer button, kept for the scene

  // Shows a job trailer with none on, hides every one with one on.
  void trailerManagment();

  void describe(Describer& d) override;
};

}  // namespace truck
