/*
 * Scales the box's centre and size into a shape; the centre keeps the scale's sign, while half
 * extents never go negative.
 */
#include "platform/box_collider.h"

#include <cmath>

namespace truck {

ShapeGeom BoxCollider::localShape(Vec3 scale) const {
  ShapeGeom g;
  g.kind = ShapeGeom::Box;
  g.center = center * scale;
  g.half = glm::abs(size * scale) * 0.5f;
  return g;
}

void BoxCollider::describe(Describer& d) {
  d.field("center", center).field("size", size).field("isTrigger", isTrigger).field("enabled", enabled_);
}

}  // namespace truck
