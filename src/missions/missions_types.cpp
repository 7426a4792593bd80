#include "missions/coin_manager.h"
#include "missions/timer.h"
#include "platform/runtime.h"

namespace truck {

// The mission-mode components.
void registerMissionTypes(TypeRegistry& r) {
  r.add<CoinManager>("CoinManager");
  r.add<Timer>("Timer");
}

}  // namespace truck
