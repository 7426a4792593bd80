// One parking mission, on the root of a mission template: its cities,
// prize, base point and trailer, and its stored completion flag.
#pragma once
#include <cstdint>
#include <string>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/media/picture.h"
#include "platform/scene/scene_node.h"

namespace truck {

class PrefStore;
class Trailer;

class Mission : public GameScript {
 public:
  std::string missionKey;           // store key of its completion flag
  int32_t prize = 0;                // coins paid on completion
  Link<SceneNode> basePoint;        // where the truck starts
  std::string baseCityName;         // start city, shown in the list
  std::string destinationCityName;  // destination city, shown in the list
  Asset<Picture> trailerSprite;     // the trailer's picture in the list
  Link<Trailer> trailer;            // the truck shows its own trailer of this node name

  // Completed: its key reads 1. Templates outside any scene are asked too,
  // so the store is passed in.
  bool IsCompleted(const PrefStore& store) const;
  void setCompleted(PrefStore& store, bool completed) const;

  // Marks it completed and pays the prize into the coin purse; every call pays.
  void SetComplete();

  void describe(Describer& d) override;
};

}  // namespace truck
