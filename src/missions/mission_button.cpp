/*
 * Fills one list entry from a mission and turns a tap into a scene change. SetMission stores the
 * mission, its index and the lock, then writes them to whichever widgets are linked. A press hands
 * the index to the mission scene through the static MissionManager::selectedMission, which
 * outlives the menu scene.
 */
#include "missions/mission_button.h"

#include "missions/mission.h"
#include "missions/mission_manager.h"
#include "platform/ui/button.h"
#include "platform/scene/runtime.h"
#include "state/loading_manager.h"

namespace truck {

namespace {
constexpr int kMissionScene = 1;  // build index of the mission scene
}

void MissionButton::awake() {
  if (Button* b = node().get<Button>())
    b->onClick.addListener([self = Link<MissionButton>(this)](const Json*) {
      // The listener holds a link instead of a bare pointer, so a click after this component is
      // gone does nothing.
      if (self) self->press();
    });
}

void MissionButton::SetMission(Mission* m, int32_t index, bool lock) {
  mission = m;
  missionIndex = index;
  isLocked = lock;
  // With no mission the index and lock are already stored, but the widgets keep what they showed
  // before.
  if (!m) return;
  if (trailer) trailer->sprite = m->trailerSprite;
  if (locked) locked->setActive(isLocked);
  if (baseText) baseText->text = "Base: " + m->baseCityName;
  if (destinationText) destinationText->text = "Destination: " + m->destinationCityName;
  if (rewardText) rewardText->text = "Reward: " + runtime().device().formatN0(m->prize) + "$";
}

void MissionButton::press() {
  if (isLocked) return;
  // Set before the load, because MissionManager::start() in the new scene reads it.
  MissionManager::selectedMission = missionIndex;
  if (LoadingManager::instance) LoadingManager::instance->LoadScene(kMissionScene);
}

void MissionButton::describe(Describer& d) {
  d.field("mission", mission)
      .field("isLocked", isLocked)
      .field("missionIndex", missionIndex)
      .field("locked", locked)
      .field("rewardText", rewardText)
      .field("baseText", baseText)
      .field("destinationText", destinationText)
      .field("trailer", trailer)
      .call("press", &MissionButton::press);
}

}  // namespace truck
