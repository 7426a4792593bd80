// The rays of a body's wheels: they see solid shapes only and pass through
// the vehicle's own body and the bodies jointed to it. Hits are worked out
// exactly on the boxes and spheres, since Bullet's own ray test drifts on
// large shapes (a wide ground box reads several centimetres high).
#pragma once
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

namespace truck {

struct BodyState;

class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(btDynamicsWorld& world, BodyState& self) : world_(world), self_(self) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

 private:
  btDynamicsWorld& world_;
  BodyState& self_;
  // Bullet's thread-safe build gives each broadphase ray test a stack of its
  // own, allocated per call; the wheels walk the same trees in the same order
  // with this one, kept between casts (the vehicle steps on one thread).
  btAlignedObjectArray<const btDbvtNode*> stack_;
};

}  // namespace truck
