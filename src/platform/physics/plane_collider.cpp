/*
 * Describes an endless ground plane by its centre, which scales with the node, leaving the other
 * geometry at its defaults.
 */
#include "platform/physics/plane_collider.h"

namespace truck {

ShapeGeom PlaneCollider::localShape(Vec3 scale) const {
  ShapeGeom g;
  g.kind = ShapeGeom::Plane;
  g.center = center_ * scale;
  return g;
}

void PlaneCollider::describe(Describer& d) { d.field("center", center_).field("enabled", enabled_); }

}  // namespace truck
