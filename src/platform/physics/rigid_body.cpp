/*
 * Holds a body's settings and requests until the physics world takes them in. Setters and forces
 * store their value and call changed(), which reaches the world only while the body is registered
 * there. Velocities go straight to Bullet once the body has joined its world and otherwise wait in
 * the pending fields. Enabling looks up the scene's world and registers; disabling or a scene
 * change removes the body and clears world_.
 */
#include "platform/physics/rigid_body.h"

#include "platform/physics/physics_state.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_node.h"

namespace truck {

namespace {
// Null unless the Bullet body exists and has joined the world, so callers need no other check
// before they read or write it.
btRigidBody* bulletBody(BodyState* s) { return s && s->rb && s->inWorld ? s->rb.get() : nullptr; }
}  // namespace

void RigidBody::setMass(float kg) {
  mass_ = kg;
  changed();
}
void RigidBody::setIsKinematic(bool on) {
  isKinematic_ = on;
  changed();
}
void RigidBody::setUseGravity(bool on) {
  useGravity_ = on;
  changed();
}
void RigidBody::setDrag(float d) {
  drag_ = d;
  changed();
}
void RigidBody::setAngularDrag(float d) {
  angularDrag_ = d;
  changed();
}
void RigidBody::setCenterOfMass(Vec3 c) {
  centerOfMass_ = c;
  changed();
}

void RigidBody::changed() {
  if (world_) world_->bodyChanged(*this);
}

void RigidBody::movePosition(Vec3 p) {
  transform().setPosition(p);
  if (state_) {
    state_->moveSmooth = isKinematic_;
    // Taken after the transform is written, so that the key belongs to the placement just asked
    // for and not to the one before.
    state_->moveKey = placementKey(&node());
  }
}

void RigidBody::moveRotation(Quat q) {
  transform().setRotation(q);
  if (state_) {
    state_->moveSmooth = isKinematic_;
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
    // Bullet does not move a sleeping body, so without this a new velocity would have no effect
    // until something else woke it.
    rb->activate(true);
    world_->bodyWoken();
  } else {
    pendingVelocity_ = v;
    hasPendingVelocity_ = true;
  }
}

void RigidBody::addForce(Vec3 f) {
  // Requests add up until a step takes them: pushes of 100 and 50 along one axis leave 150
  // pending.
  pendingForce_ += f;
  changed();
}

void RigidBody::addImpulse(Vec3 i) {
  pendingImpulse_ += i;
  changed();
}

Vec3 RigidBody::angularVelocity() const {
  if (btRigidBody* rb = bulletBody(state_)) return fromBt(rb->getAngularVelocity());
  return hasPendingAngular_ ? pendingAngular_ : Vec3(0.f);
}

void RigidBody::setAngularVelocity(Vec3 w) {
  if (btRigidBody* rb = bulletBody(state_)) {
    rb->setAngularVelocity(toBt(w));
    rb->activate(true);
    world_->bodyWoken();
  } else {
    pendingAngular_ = w;
    hasPendingAngular_ = true;
  }
}

bool RigidBody::isSleeping() const {
  btRigidBody* rb = bulletBody(state_);
  // A push still waiting counts as awake, even while Bullet has the body deactivated. A kinematic
  // body, or one not yet in the world, never reports sleep.
  return rb && !isKinematic_ && !rb->isActive() && pendingForce_ == Vec3(0.f) && pendingImpulse_ == Vec3(0.f);
}

void RigidBody::wakeUp() {
  if (btRigidBody* rb = bulletBody(state_)) {
    rb->activate(true);
    world_->bodyWoken();
  }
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
  // Cleared before onEnable() looks up the new scene's world; if the node is inactive there, it
  // stays null and changed() does nothing.
  world_ = nullptr;
  if (isActiveAndEnabled()) onEnable();
}

void RigidBody::describe(Describer& d) {
  d.field("mass", mass_)
      .field("isKinematic", isKinematic_)
      .field("useGravity", useGravity_)
      .field("drag", drag_)
      .field("angularDrag", angularDrag_)
      .field("centerOfMass", centerOfMass_);
}

}  // namespace truck
