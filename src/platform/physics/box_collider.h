// A box-shaped collider: centre and size in the node's frame, scaled by it.
#pragma once
#include "platform/physics/collider.h"

namespace truck {

class BoxCollider : public Collider {
 public:
  Vec3 size() const { return size_; }  // applied at the next physics step
  void setSize(Vec3 s);

  void describe(Describer& d) override;

 protected:
  ShapeGeom localShape(Vec3 scale) const override;

 private:
  Vec3 size_{1.f};
};

}  // namespace truck
