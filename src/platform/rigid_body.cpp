/*
 * Connects the body component to Bullet through the BodyState that PhysicsWorld, a friend, shares
 * with it. Velocities go straight to the Bullet body while it is in the world and otherwise wait
 * in the pending fields; moves go to the node's transform and leave a mark in the state. Enabling,
 * disabling and scene changes add the body to a world or take it out.
 */
#include "platform/rigid_body.h"

#include "platform/physics_state.h"
#include "platform/physics_world.h"
#include "platform/scene.h"
#include "platform/scene_node.h"

namespace truck {

namespace {
// Null unless the body exists and is in the world, which is what makes the callers fall back to
// the pending values.
btRigidBody* bulletBody(BodyState* s) { return s && s->rb && s->inWorld ? s->rb.get() : nullptr; }
}  // namespace

void RigidBody::movePosition(Vec3 p) {
  transform().setPosition(p);
  if (state_) {
    state_->moveSmooth = isKinematic;
    // Taken after the transform is written, so that the key describes the new placement.
    state_->moveKey = placementKey(&node());
  }
}

void RigidBody::moveRotation(Quat q) {
  transform().setRotation(q);
  if (state_) {
    state_->moveSmooth = isKinematic;
    state_->moveKey = placementKey(&node());
  }
}

Vec3 RigidBody::velocity() const {
  if (btRigidBody* rb = bulletBody(state_)) return fromBt(rb->getLinearVelocity());
  return hasPendingVelocity_ ? pendingVelocity_ : Vec3(0.f);
}

void RigidBody::setVelocity(Vec3 v) {
  if (btRigidBody* rb = bulletBody(state_)) {
    rb->setLinearVelocity(toBt(v));
    // Bullet does not move a sleeping body, and setting its velocity does not wake it.
    rb->activate(true);
  } else {
    pendingVelocity_ = v;
    hasPendingVelocity_ = true;
  }
}

Vec3 RigidBody::angularVelocity() const {
  if (btRigidBody* rb = bulletBody(state_)) return fromBt(rb->getAngularVelocity());
  return hasPendingAngular_ ? pendingAngular_ : Vec3(0.f);
}

void RigidBody::setAngularVelocity(Vec3 w) {
  if (btRigidBody* rb = bulletBody(state_)) {
    rb->setAngularVelocity(toBt(w));
    rb->activate(true);
  } else {
    pendingAngular_ = w;
    hasPendingAngular_ = true;
  }
}

bool RigidBody::isSleeping() const {
  btRigidBody* rb = bulletBody(state_);
  // A waiting force or impulse counts as awake, though Bullet has not seen it yet. A kinematic
  // body, or one outside the world, is never reported asleep.
  return rb && !isKinematic && !rb->isActive() && pendingForce_ == Vec3(0.f) && pendingImpulse_ == Vec3(0.f);
}

void RigidBody::wakeUp() {
  if (btRigidBody* rb = bulletBody(state_)) rb->activate(true);
}

Vec3 RigidBody::position() const { return transform().position(); }
Quat RigidBody::rotation() const { return transform().rotation(); }

void RigidBody::onEnable() {
  world_ = &scene().system<PhysicsWorld>();
  world_->addBody(*this);
}

void RigidBody::onDisable() {
  if (world_) world_->removeBody(*this);
  world_ = nullptr;
}

void RigidBody::onSceneChanged(Scene&) {
  // A surviving node leaves the old scene's world for the new one's.
  if (world_) world_->removeBody(*this);
  // Cleared even if the body is not enabled again, so a later onDisable() does not remove it from
  // the old world a second time.
  world_ = nullptr;
  if (isActiveAndEnabled()) onEnable();
}

void RigidBody::describe(Describer& d) {
  d.field("mass", mass)
      .field("isKinematic", isKinematic)
      .field("useGravity", useGravity)
      .field("drag", drag)
      .field("angularDrag", angularDrag)
      .field("centerOfMass", centerOfMass);
}

}  // namespace truck
