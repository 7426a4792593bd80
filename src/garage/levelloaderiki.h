// The second map's level loader: shows the one layout that the stored
// level number of that map selects, when its scene starts.
#pragma once
#include "garage/node_list.h"
#include "platform/scene/game_script.h"

namespace truck {

class Levelloaderiki : public GameScript {
 public:
  NodeList Levels;  // one layout per level, by number

  void start() override;
  void describe(Describer& d) override;
};

}  // namespace truck
