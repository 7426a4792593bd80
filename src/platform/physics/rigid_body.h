// A simulated body: the colliders on its node and below (down to the next
// body) are its shape. Dynamic bodies move by physics and write their node's
// placement after each step; kinematic ones follow their node, and
// movePosition/moveRotation carry them smoothly, pushing what they touch.
#pragma once
#include "platform/scene/component.h"
#include "platform/core/math.h"

namespace truck {

class PhysicsWorld;
struct BodyState;

class RigidBody : public Component {
 public:
  // Settings; a change is applied at the next physics step.
  float mass() const { return mass_; }  // kg; a dynamic body needs more than 0
  void setMass(float kg);
  bool isKinematic() const { return isKinematic_; }  // moved by its node rather than by forces
  void setIsKinematic(bool on);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  float drag() const { return drag_; }  // linear damping, 0..1 per second
  void setDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float d);
  Vec3 centerOfMass() const { return centerOfMass_; }  // in the node's frame
  void setCenterOfMass(Vec3 c);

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
  void addForce(Vec3 force);
  void addImpulse(Vec3 impulse);

  bool isSleeping() const;
  void wakeUp();

  Vec3 position() const;
  Quat rotation() const;
  // The physics world of its scene, once it was enabled there.
  PhysicsWorld* world() const { return world_; }

  void onEnable() override;
  void onDisable() override;
  void onSceneChanged(Scene& from) override;
  void onFieldsChanged() override { changed(); }
  void describe(Describer& d) override;

 private:
  friend class PhysicsWorld;
  // Asks the world to read the settings again at the next step.
  void changed();

  float mass_ = 1.f;
  bool isKinematic_ = false;
  bool useGravity_ = true;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  Vec3 centerOfMass_{0.f};
  PhysicsWorld* world_ = nullptr;
  BodyState* state_ = nullptr;
  // Asked for before the next step (velocities: before the body joined).
  Vec3 pendingVelocity_{0.f}, pendingAngular_{0.f}, pendingForce_{0.f}, pendingImpulse_{0.f};
  bool hasPendingVelocity_ = false, hasPendingAngular_ = false;
};

}  // namespace truck
