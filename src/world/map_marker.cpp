/*
 * Each late update resolves what to mark, matches the icon's visibility to it, then copies
 * position and heading unless the placement cache still holds.
 */
#include "world/map_marker.h"

#include "world/waypoint.h"

namespace truck {

// follow wins over goalOf. The gate is tested through the whole hierarchy, so hiding one of its
// ancestors also drops the goal.
SceneNode* MapMarker::marked() const {
  if (follow) return follow.get();
  if (!goalOf) return nullptr;
  const SceneNode& gate = shownWith ? *shownWith : goalOf->node();
  return gate.activeInHierarchy() ? goalOf->hedef.get() : nullptr;
}

void MapMarker::lateUpdate() {
  SceneNode* target = marked();
  // Compared first, so setActive is called only on a change.
  if (icon && icon->activeSelf() != (target != nullptr)) icon->setActive(target != nullptr);
  if (!target || settled_.holds(node(), *target)) return;
  const Transform& t = target->transform();
  Vec3 at = t.position();
  settled_.before(node());
  transform().setPositionAndRotation({at.x, transform().position().y, at.z}, levelTurn(t.rotation()));
  settled_.after(node(), *target);
}

void MapMarker::describe(Describer& d) {
  d.field("follow", follow).field("goalOf", goalOf).field("shownWith", shownWith).field("icon", icon);
}

}  // namespace truck
