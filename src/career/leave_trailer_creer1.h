// The career's leave-trailer zone: the leave-trailer button shows while
// anything is inside it.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"

namespace truck {

class SceneNode;

class leaveTrailerCreer1 : public GameScript {
 public:
  Link<SceneNode> leaveTrailerButton;  // the on-screen leave-trailer button

  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  void describe(Describer& d) override;
};

}  // namespace truck
