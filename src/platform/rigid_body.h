// A simulated body: the colliders on its node and below (down to the next
// body) are its shape. Dynamic bodies move by physics and write their node's
// placement after each step; kinematic ones follow their node, and
// movePosition/moveRotation carry them smoothly, pushing what they touch.
#pragma once
#include "platform/component.h"
#include "platform/math.h"

namespace truck {

class PhysicsWorld;
struct BodyState;

class RigidBody : public Component {
 public:
  // Written directly or through the setters; a change is applied at the
  // next physics step.
  float mass = 1.f;         // kg; a dynamic body needs more than 0
  bool isKinematic = false;  // moved by its node rather than by forces
  bool useGravity = true;
  float drag = 0.f;          // linear damping, 0..1 per second
  float angularDrag = 0.05f;
  Vec3 centerOfMass{0.f};    // in the node's frame

  void setIsKinematic(bool on) { isKinematic = on; }

  // For kinematic bodies: moves the node now and carries the body there
  // during the next step, with the velocity that takes (riders are pushed).
  // On a dynamic body it is a teleport.
  void movePosition(Vec3 worldPosition);
  void moveRotation(Quat worldRotation);

  // World units per second; for a kinematic body, what its last move took.
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  // Radians per second about world axes.
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  // A force (newtons) acting through the next step, or a change of
  // momentum at its start; both after the step takes in changed fields.
  void addForce(Vec3 force) { pendingForce_ += force; }
  void addImpulse(Vec3 impulse) { pendingImpulse_ += impulse; }

  bool isSleeping() const;
  void wakeUp();

  Vec3 position() const;
  Quat rotation() const;
  // The physics world of its scene, once it was enabled there.
  PhysicsWorld* world() const { return world_; }

  void onEnable() override;
  void onDisable() override;
  void onSceneChanged(Scene& from) override;
  void onFieldsChanged() override {}
  void describe(Describer& d) override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  BodyState* state_ = nullptr;
  // Asked for before the next step (velocities: before the body joined).
  Vec3 pendingVelocity_{0.f}, pendingAngular_{0.f}, pendingForce_{0.f}, pendingImpulse_{0.f};
  bool hasPendingVelocity_ = false, hasPendingAngular_ = false;
};

}  // namespace truck
