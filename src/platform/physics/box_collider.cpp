/*
 * Scales a box's centre and size into a shape and reports size changes.
 */
#include "platform/physics/box_collider.h"

#include <cmath>

namespace truck {

void BoxCollider::setSize(Vec3 s) {
  size_ = s;
  changed();
}

ShapeGeom BoxCollider::localShape(Vec3 scale) const {
  ShapeGeom g;
  g.kind = ShapeGeom::Box;
  g.center = center_ * scale;
  // abs keeps a mirrored node valid: size 2 at scale -3 gives a half extent of 3.
  g.half = glm::abs(size_ * scale) * 0.5f;
  return g;
}

void BoxCollider::describe(Describer& d) {
  d.field("center", center_).field("size", size_).field("isTrigger", isTrigger_).field("enabled", enabled_);
}

}  // namespace truck
