/*
 * Registers a wheel with its scene's physics world while it is enabled, and moves it over when the
 * scene changes.
 */
#include "platform/physics/wheel_collider.h"

#include "platform/physics/physics_state.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_node.h"

namespace truck {

RigidBody* WheelCollider::attachedBody() const {
  // Once state_ is set it alone decides, even when that gives null; the node is searched only
  // without it.
  if (state_) return state_->owner ? state_->owner->body : nullptr;
  return node().getInParent<RigidBody>();
}

Quat WheelCollider::wheelRotation() const {
  // Applied right to left: spin, steer, body. With spin and steer swapped, a steered axle would
  // tilt as the wheel rolls.
  return bodyRotation_ * glm::angleAxis(steer_, kUp) * glm::angleAxis(spin_, kRight);
}

void WheelCollider::onEnable() {
  world_ = &scene().system<PhysicsWorld>();
  world_->addWheel(*this);
}

void WheelCollider::onDisable() {
  if (world_) world_->removeWheel(*this);
  world_ = nullptr;
}

void WheelCollider::onSceneChanged(Scene&) {
  // Leaves the old world first, since onEnable overwrites the only pointer to it.
  if (world_) world_->removeWheel(*this);
  world_ = nullptr;
  if (isActiveAndEnabled()) onEnable();
}

void WheelCollider::describe(Describer& d) {
  d.field("radius", radius)
      .field("suspensionDistance", suspensionDistance)
      .field("suspensionSpring", suspensionSpring)
      .field("suspensionDamper", suspensionDamper)
      .field("friction", friction)
      .field("enabled", enabled_);
}

}  // namespace truck
