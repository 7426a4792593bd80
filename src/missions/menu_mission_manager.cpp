/*
 * Builds the whole list anew whenever the panel is enabled: it hides the template, destroys the
 * earlier entries, then copies the template for each mission and hands the copy its index and lock
 * state. Locks follow the store at that moment, so a mission completed later shows at the next
 * enable.
 */
#include "missions/menu_mission_manager.h"

#include "missions/mission.h"
#include "missions/mission_button.h"
#include "platform/scene/runtime.h"

namespace truck {

bool MenuMissionManager::IsUnlocked(size_t i, const PrefStore& store) const {
  // An index past the end or an empty link counts as not completed.
  auto completed = [&](size_t k) { return k < missions.size() && missions[k] && missions[k]->IsCompleted(store); };
  // Testing for 0 first keeps i - 1 from wrapping round. With only mission 1 completed, missions
  // 0, 1 and 2 are open and 3 is locked.
  return i == 0 || completed(i - 1) || completed(i);
}

void MenuMissionManager::onEnable() { rebuild(); }

void MenuMissionManager::rebuild() {
  if (!missionTemplate || !missionLayout) return;
  SceneNode& entryTemplate = missionTemplate->node();
  entryTemplate.setActive(false);

  Scene& s = scene();
  SceneNode& layout = *missionLayout;
  for (size_t i = 1; i < layout.childCount(); ++i)
    if (SceneNode* old = layout.child(i); old != &entryTemplate) s.destroy(*old);

  const PrefStore& store = runtime().store();
  for (size_t i = 0; i < missions.size(); ++i) {
    bool locked = !IsUnlocked(i, store);
    SceneNode& entry = s.instantiate(entryTemplate, &layout);
    // The template is inactive, so its copy has to be switched on.
    entry.setActive(true);
    if (MissionButton* b = entry.get<MissionButton>()) b->SetMission(missions[i].get(), static_cast<int32_t>(i), locked);
  }
}

void MenuMissionManager::describe(Describer& d) {
  d.field("missionTemplate", missionTemplate).field("missionLayout", missionLayout).field("missions", missions);
}

}  // namespace truck
