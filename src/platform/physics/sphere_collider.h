// A sphere-shaped collider; the radius scales with the node's largest scale.
#pragma once
#include "platform/physics/collider.h"

namespace truck {

class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }  // applied at the next physics step
  void setRadius(float r);

  void describe(Describer& d) override;

 protected:
  ShapeGeom localShape(Vec3 scale) const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace truck
