/*
 * Adds a joint to its scene's PhysicsWorld and removes it as it is enabled, disabled or moved
 * between scenes; world_ is null while it is in none.
 */
#include "platform/physics/joint.h"

#include "platform/physics/physics_state.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_node.h"

namespace truck {

RigidBody* Joint::body() const { return node().getInParent<RigidBody>(); }

// A state without a constraint still counts as not connected.
bool Joint::isConnected() const { return state_ && state_->constraint; }

void Joint::onEnable() {
  world_ = &scene().system<PhysicsWorld>();
  world_->addJoint(*this);
}

void Joint::onDisable() {
  if (world_) world_->removeJoint(*this);
  world_ = nullptr;
}

void Joint::onSceneChanged(Scene&) {
  // world_ still points at the world it joined earlier; onEnable() then fetches the current
  // scene's.
  if (world_) world_->removeJoint(*this);
  world_ = nullptr;
  if (isActiveAndEnabled()) onEnable();
}

void Joint::describe(Describer& d) {
  d.field("connectedBody", connectedBody).field("anchor", anchor).field("angularLimit", angularLimit);
}

}  // namespace truck
