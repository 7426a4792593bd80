// The menu's direct loader: shows a loading overlay and loads a scene by
// name at once; also quits the game.
#pragma once
#include <string>

#include "platform/scene/game_script.h"

namespace truck {

class MainMenu : public GameScript {
 public:
  Link<SceneNode> Loading;  // overlay shown while the scene loads

  // Shows Loading, then replaces the scene with the one called name.
  void LoadLevel(std::string name);
  void Exit();

  void describe(Describer& d) override;
};

}  // namespace truck
