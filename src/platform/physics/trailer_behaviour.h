// A trailer's behaviour while switched on: towed by a VehicleRig (its body
// jointed to the truck's) its wheels roll and brake with the truck's, which
// takes them over; standing alone, its parking brake holds it.
#pragma once
#include <vector>

#include "platform/scene/component.h"

namespace truck {

class PhysicsWorld;
class RigidBody;
class VehicleRig;
class WheelCollider;

class TrailerBehaviour : public Component {
 public:
  float parkingBrakeForce = 20000.f;  // newtons, all its wheels together

  // The rig towing it now, or null.
  VehicleRig* towingRig() const;

  void onEnable() override;
  void onDisable() override;
  void onSceneChanged(Scene& from) override;
  void onFieldsChanged() override { setEnabled(enabled_); }
  void describe(Describer& d) override;

 private:
  friend class PhysicsWorld;
  // Sets the wheels of its body b for the coming step.
  void control(RigidBody* b, const std::vector<WheelCollider*>& bodyWheels);
  static VehicleRig* towingRigOf(const RigidBody* b);
  PhysicsWorld* world_ = nullptr;
};

}  // namespace truck
