// Shows, when the first map's scene starts, the one level layout that the
// stored level number selects.
#pragma once
#include "garage/node_list.h"
#include "platform/scene/game_script.h"

namespace truck {

class LevelLoader : public GameScript {
 public:
  NodeList Levels;  // one layout per level, by number

  void start() override;
  void describe(Describer& d) override;
};

}  // namespace truck
