/*
 * Connects a collider to its scene's PhysicsWorld: enabling adds it, disabling removes it, and the
 * setters pass changes on through changed(). world_ is null while the collider is not added, and
 * changed() then does nothing.
 */
#include "platform/physics/collider.h"

#include "platform/physics/physics_state.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_node.h"

namespace truck {

RigidBody* Collider::attachedBody() const {
  // When state_ is set, the owner recorded there answers, not the node tree.
  if (state_) return state_->owner ? state_->owner->body : nullptr;
  return node().getInParent<RigidBody>();
}

ShapeGeom Collider::worldShape() const {
  const Transform& t = node().transform();
  ShapeGeom g = localShape(t.lossyScale());
  // localShape was given the scale, so rotation and position are what remain.
  g.center = t.position() + t.rotation() * g.center;
  g.rotation = t.rotation();
  return g;
}

void Collider::setCenter(Vec3 c) {
  center_ = c;
  changed();
}

void Collider::setIsTrigger(bool on) {
  isTrigger_ = on && canBeTrigger();
  changed();
}

void Collider::changed() {
  if (world_) world_->colliderChanged(*this);
}

void Collider::onFieldsChanged() {
  setEnabled(enabled_);
  changed();
}

void Collider::onEnable() {
  world_ = &scene().system<PhysicsWorld>();
  world_->addCollider(*this);
}

void Collider::onDisable() {
  if (world_) world_->removeCollider(*this);
  world_ = nullptr;
}

void Collider::onSceneChanged(Scene&) {
  // Leaves the old world through the kept pointer before onEnable() takes the new scene's.
  if (world_) world_->removeCollider(*this);
  world_ = nullptr;
  if (isActiveAndEnabled()) onEnable();
}

}  // namespace truck
