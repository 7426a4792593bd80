#include "world/map_manager.h"

#include "platform/scene/runtime.h"

namespace truck {

void MapManager::asdasda() {
  if (!BigMap) return;
  if (BigMap->activeInHierarchy()) {
    BigMap->setActive(false);
    runtime().setTimeScale(1.f);  // whatever it was before, so closing also resumes a pause
  } else {
    BigMap->setActive(true);
    runtime().setTimeScale(0.2f);
  }
}

void MapManager::describe(Describer& d) {
  d.field("MiniMap", MiniMap).field("BigMap", BigMap).call("asdasda", &MapManager::asdasda);
}

}  // namespace truck
