/*
 * Finds the rectangle from the node's current position, so moving the node moves the area tested.
 */
#include "platform/ui/rect_transform.h"

#include "platform/scene/scene_node.h"

namespace truck {

Vec2 RectTransform::screenPosition() const {
  Vec3 p = node().transform().position();
  return {p.x, p.y};
}

bool RectTransform::contains(Vec2 q) const {
  Vec2 lo = bottomLeft();
  // All four edges count as inside, so touching rectangles share their border points.
  return q.x >= lo.x && q.y >= lo.y && q.x <= lo.x + size.x && q.y <= lo.y + size.y;
}

void RectTransform::describe(Describer& d) { d.field("size", size).field("pivot", pivot).field("modal", modal); }

}  // namespace truck
