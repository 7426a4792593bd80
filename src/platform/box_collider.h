// A box-shaped collider: centre and size in the node's frame, scaled by it.
#pragma once
#include "platform/collider.h"

namespace truck {

class BoxCollider : public Collider {
 public:
  Vec3 size{1.f};

  void describe(Describer& d) override;

 protected:
  ShapeGeom localShape(Vec3 scale) const override;
};

}  // namespace truck
