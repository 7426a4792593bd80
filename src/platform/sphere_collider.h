// A sphere-shaped collider; the radius scales with the node's largest scale.
#pragma once
#include "platform/collider.h"

namespace truck {

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

  void describe(Describer& d) override;

 protected:
  ShapeGeom localShape(Vec3 scale) const override;
};

}  // namespace truck
