// A wheel of the body it belongs to: a suspension ray down from its node and
// a tyre of the given radius. A controller (VehicleRig, TrailerBehaviour)
// sets its drive, brake and steering before each physics step.
#pragma once
#include "platform/scene/component.h"
#include "platform/core/math.h"

namespace truck {

class PhysicsWorld;
class RigidBody;
struct WheelState;

class WheelCollider : public Component {
 public:
  float radius = 0.5f;
  float suspensionDistance = 0.3f;  // spring travel, world units
  float suspensionSpring = 35.f;    // stiffness per kilogram of body
  float suspensionDamper = 4.5f;    // damping per kilogram of body
  float friction = 2.5f;            // tyre grip

  // Set by a controller; kept until changed.
  float motorForce = 0.f;  // newtons, forwards
  float brakeForce = 0.f;  // newtons
  float steerAngle = 0.f;  // degrees, positive to the right

  // As of the last physics step.
  bool isGrounded() const { return grounded_; }
  float rpm() const { return rpm_; }
  Vec3 wheelPosition() const { return wheelPosition_; }  // the tyre's centre
  Quat wheelRotation() const;                            // steered and spun
  // The body it belongs to, or null.
  RigidBody* attachedBody() const;

  void onEnable() override;
  void onDisable() override;
  void onSceneChanged(Scene& from) override;
  void onFieldsChanged() override { setEnabled(enabled_); }
  void describe(Describer& d) override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  WheelState* state_ = nullptr;
  bool grounded_ = false;
  float rpm_ = 0.f;
  Vec3 wheelPosition_{0.f};
  Quat bodyRotation_ = identityQuat();
  float steer_ = 0.f, spin_ = 0.f;  // radians
};

}  // namespace truck
