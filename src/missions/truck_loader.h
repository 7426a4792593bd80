// Creates the selected roster truck (in the menu's showroom and in the
// mission scene), moves it to a point, and steps the stored selection
// through the roster.
#pragma once
#include <cstdint>
#include <vector>

#include "missions/stored_int.h"
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"
#include "platform/scene/scene_node_array.h"

namespace truck {

class PrefStore;

class TruckLoader : public GameScript {
 public:
  Link<SceneNode> lastTruck;                   // the truck this loader made; empty before
  std::vector<Link<SceneNode>> instancePoints;  // a new truck goes to one of these at random
  Asset<SceneNodeArray> trucks;                // the roster

  // The roster index of the selected truck: the store's "truck" ("SelectedTruck").
  static int32_t SelectedTruck(const PrefStore& store);
  static void setSelectedTruck(PrefStore& store, int32_t index);

  // Replaces lastTruck with a copy of the selected roster entry (entry 0
  // when the stored selection lies outside the roster), points the minimap
  // at it and moves it to a random instance point.
  void Load();
  // lastTruck takes the point's world position, then its world rotation.
  void Respawn(const SceneNode* point);
  // Step the stored selection, wrapping round the roster.
  void Next();
  void Previous();

  // Loads at once, so the truck exists before any start().
  void awake() override;
  void describe(Describer& d) override;

 private:
  int32_t rosterSize() const;
  // The stored selection, or 0 when it lies outside the roster.
  int32_t shownIndex() const;
  StoredInt selected_;  // how the selection is described
};

}  // namespace truck
