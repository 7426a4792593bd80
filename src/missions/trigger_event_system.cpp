/*
 * Filters trigger contacts by tag and passes the matching ones on as events, using the same test
 * for entering and leaving.
 */
#include "missions/trigger_event_system.h"

#include <algorithm>

#include "platform/physics/collider.h"
#include "platform/scene/scene_node.h"

namespace truck {

bool TriggerEventSystem::counts(const Collider& other) const {
  // An empty mask matches nothing, so such a relay stays silent.
  return std::find(tagMask.begin(), tagMask.end(), other.node().tag()) != tagMask.end();
}

void TriggerEventSystem::onTriggerEnter(Collider& other) {
  if (counts(other)) onBodyEnter.invoke();
}

void TriggerEventSystem::onTriggerExit(Collider& other) {
  if (counts(other)) onBodyExit.invoke();
}

void TriggerEventSystem::describe(Describer& d) {
  d.field("tagMask", tagMask).field("onBodyEnter", onBodyEnter).field("onBodyExit", onBodyExit);
}

}  // namespace truck
