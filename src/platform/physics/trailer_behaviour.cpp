/*
 * Sets a trailer's parking brake according to whether a truck is coupled. The coupling is not
 * stored: towingRigOf() searches the joints on the body's node each time, so control() notices a
 * joint made or removed since the last step. The component is registered with its scene's physics
 * world while enabled.
 */
#include "platform/physics/trailer_behaviour.h"

#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_node.h"
#include "platform/physics/vehicle_rig.h"
#include "platform/physics/wheel_collider.h"

namespace truck {

VehicleRig* TrailerBehaviour::towingRig() const { return towingRigOf(node().getInParent<RigidBody>()); }

VehicleRig* TrailerBehaviour::towingRigOf(const RigidBody* b) {
  if (!b) return nullptr;
  // The joint has to sit on the trailer's body node, with the truck as connectedBody. A joint to a
  // body with no rig on or above it is passed over and the search goes on.
  for (auto& c : b->node().components())
    if (auto* j = dynamic_cast<Joint*>(c.get()))
      if (j->isActiveAndEnabled() && j->connectedBody)
        if (VehicleRig* rig = j->connectedBody->node().getInParent<VehicleRig>()) return rig;
  return nullptr;
}

void TrailerBehaviour::control(RigidBody* b, const std::vector<WheelCollider*>& wheels) {
  if (wheels.empty()) return;
  // Towed, the truck's rig brakes the wheels it was handed; standing, the
  // parking brake holds the trailer where it was left.
  bool towed = towingRigOf(b) != nullptr;
  for (WheelCollider* w : wheels) {
    w->motorForce = 0;
    w->steerAngle = 0;
    // Shared evenly: 20000 over four wheels is 5000 each. The early return for an empty list keeps
    // the divisor above zero. When towed, the zero replaces any parking force left from standing
    // alone.
    w->brakeForce = towed ? 0.f : parkingBrakeForce / wheels.size();
  }
}

void TrailerBehaviour::onEnable() {
  world_ = &scene().system<PhysicsWorld>();
  world_->addTrailer(*this);
}

void TrailerBehaviour::onDisable() {
  if (world_) world_->removeTrailer(*this);
  world_ = nullptr;
}

void TrailerBehaviour::onSceneChanged(Scene&) {
  if (world_) world_->removeTrailer(*this);
  world_ = nullptr;
  if (isActiveAndEnabled()) onEnable();
}

void TrailerBehaviour::describe(Describer& d) {
  d.field("enabled", enabled_).field("parkingBrakeForce", parkingBrakeForce);
}

}  // namespace truck
