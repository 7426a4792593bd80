// On the truck: driving into the garage zone opens the garage screen, and
// into a parking spot the next-level screen; both hide the driving
// controls. It also drops the graphics quality to the first level.
#pragma once
#include "platform/scene/game_script.h"

namespace truck {

class modifiye : public GameScript {
 public:
  Link<SceneNode> modifiyeekran;  // the garage screen
  Link<SceneNode> kontrolpaneli;  // the driving controls
  Link<SceneNode> levelatla;      // the next-level screen at a parking spot

  // The first quality level, whatever the main menu chose.
  void start() override;
  // Tag "modifiye": the garage screen; tag "parkyap": the next-level screen.
  void onTriggerEnter(Collider& other) override;

  void describe(Describer& d) override;
};

}  // namespace truck
