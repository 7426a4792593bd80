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

  // Walks the broadphase once for all of a vehicle's wheel rays as they
  // stand, keeping the leaves they may meet that the rays see, in the order
  // each ray's own walk would meet them: until forget(), a ray tests only
  // those, against the same leaf bounds, and finds the same hit. The world
  // must not change in between (a vehicle's update changes velocities only).
  void gather(const btRaycastVehicle& vehicle);
  void forget() { gathered_ = false; }

 private:
  btDynamicsWorld& world_;
  BodyState& self_;
  // Bullet's thread-safe build gives each broadphase ray test a stack of its
  // own, allocated per call; the wheels walk the same trees in the same order
  // with this one, kept between casts (the vehicle steps on one thread).
  btAlignedObjectArray<const btDbvtNode*> stack_;
  btAlignedObjectArray<const btDbvtNode*> pending_;  // the gathering walk's
  btAlignedObjectArray<const btDbvtNode*> leaves_;   // gathered, in walk order
  bool gathered_ = false;
};

}  // namespace truck
