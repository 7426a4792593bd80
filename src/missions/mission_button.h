// One entry of the menu's mission list: shows a mission's cities, prize,
// trailer and lock. A tap on the entry (a press of the Button on its node)
// starts the mission unless it is locked.
#pragma once
#include <cstdint>

#include "platform/scene/game_script.h"
#include "platform/ui/image.h"
#include "platform/core/link.h"
#include "platform/ui/text_label.h"

namespace truck {

class Mission;

class MissionButton : public GameScript {
 public:
  Link<Mission> mission;      // set by SetMission
  bool isLocked = false;      // presses are refused while set
  int32_t missionIndex = 0;   // its place in the list
  Link<SceneNode> locked;     // lock overlay, active exactly while locked
  Link<TextLabel> rewardText;       // "Reward: " + prize in "N0" + "$"
  Link<TextLabel> baseText;         // "Base: " + start city
  Link<TextLabel> destinationText;  // "Destination: " + destination city
  Link<Image> trailer;              // the mission's trailer picture

  void SetMission(Mission* mission, int32_t missionIndex, bool isLocked);
  // Unless locked: records the mission as chosen and loads the mission scene.
  void press();

  // Listens to the Button on its own node.
  void awake() override;
  void describe(Describer& d) override;
};

}  // namespace truck
