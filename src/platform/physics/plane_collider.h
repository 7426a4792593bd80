// Flat ground without edges: the plane through the node (and its centre),
// facing the node's up axis, solid on every side below it. Cheaper for
// Bullet than a large box (its convex-plane test instead of box against
// box). Only static ground: it is never a trigger, and on or under a
// RigidBody it takes no part in the body's shape.
#pragma once
#include "platform/physics/collider.h"

namespace truck {

class PlaneCollider : public Collider {
 public:
  void describe(Describer& d) override;

 protected:
  ShapeGeom localShape(Vec3 scale) const override;
  bool canBeTrigger() const override { return false; }
};

}  // namespace truck
