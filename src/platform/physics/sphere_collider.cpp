/*
 * Turns a sphere's centre and radius, with the node's scale, into collision geometry.
 */
#include "platform/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

namespace truck {

void SphereCollider::setRadius(float r) {
  radius_ = r;
  changed();
}

ShapeGeom SphereCollider::localShape(Vec3 scale) const {
  ShapeGeom g;
  g.kind = ShapeGeom::Sphere;
  g.center = center_ * scale;
  Vec3 s = glm::abs(scale);
  // Signs are dropped so that a mirrored node still gets a positive radius: 0.5 at scale (1, -3,
  // 2) becomes 1.5.
  g.radius = std::fabs(radius_) * std::max({s.x, s.y, s.z});
  return g;
}

void SphereCollider::describe(Describer& d) {
  d.field("center", center_).field("radius", radius_).field("isTrigger", isTrigger_).field("enabled", enabled_);
}

}  // namespace truck
