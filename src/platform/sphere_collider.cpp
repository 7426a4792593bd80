/*
 * Builds the scaled sphere used as collision geometry and describes the collider's fields.
 */
#include "platform/sphere_collider.h"

#include <algorithm>
#include <cmath>

namespace truck {

ShapeGeom SphereCollider::localShape(Vec3 scale) const {
  ShapeGeom g;
  g.kind = ShapeGeom::Sphere;
  g.center = center * scale;
  Vec3 s = glm::abs(scale);
  // Radius 0.5 under scale (1, -3, 2) gives 1.5; mirroring never makes it negative.
  g.radius = std::fabs(radius) * std::max({s.x, s.y, s.z});
  return g;
}

void SphereCollider::describe(Describer& d) {
  d.field("center", center).field("radius", radius).field("isTrigger", isTrigger).field("enabled", enabled_);
}

}  // namespace truck
