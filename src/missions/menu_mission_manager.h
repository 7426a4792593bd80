// The menu's mission list: rebuilt each time its panel is enabled, one
// entry per mission in play order, each locked until the mission before it
// is completed.
#pragma once
#include <vector>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class Mission;
class MissionButton;
class PrefStore;

class MenuMissionManager : public GameScript {
 public:
  Link<MissionButton> missionTemplate;  // the entry template: the layout's first child, kept inactive
  Link<SceneNode> missionLayout;        // holds the entries as children
  std::vector<Link<Mission>> missions;  // in play order

  // Unlocked: the first, one after a completed mission, or one completed itself.
  bool IsUnlocked(size_t index, const PrefStore& store) const;

  // Drops the last build's entries and makes one per mission.
  void onEnable() override;
  void describe(Describer& d) override;

 private:
  void rebuild();
};

}  // namespace truck
