// Bullet's raycast vehicle, stepped as Bullet steps it, float for float,
// with less work: the wheels' rays share one walk of the broadphase, each
// wheel is placed once a step (Bullet places it twice), of its world
// transform only the axle, which the friction reads, is worked out, and the
// vector sums go four floats at a time (wheel_lanes.h).
//
// What is not kept: getWheelTransformWS (each wheel's m_worldTransform) and
// getCurrentSpeedKmHour hold what they held before the first update; the
// game reads neither.
#pragma once
#include <btBulletDynamicsCommon.h>

namespace truck {

class WheelRaycaster;

class WheelVehicle : public btRaycastVehicle {
 public:
  WheelVehicle(btRigidBody* chassis, WheelRaycaster& raycaster);
  void updateVehicle(btScalar step) override;
  void updateFriction(btScalar timeStep) override;

  // The axle of a wheel as updateWheelTransform leaves it in the right
  // axis' column of the wheel's basis (negated), from the wheel's ray
  // directions as placed.
  static btVector3 axleOf(const btWheelInfo& wheel, int rightAxis);

 private:
  void castWheel(btWheelInfo& wheel, btRigidBody& ground);

  WheelRaycaster& raycaster_;
  btAlignedObjectArray<btVector3> forwardWS_, axle_, relPos_;  // relPos_: contact less the chassis' centre
  btAlignedObjectArray<btScalar> forwardImpulse_, sideImpulse_;
};

}  // namespace truck
