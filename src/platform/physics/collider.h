// Base of the shapes on a node (BoxCollider, SphereCollider, PlaneCollider). A collider
// belongs to the nearest RigidBody on its node or a parent, or to none
// (static scenery). A trigger collider reports enter, stay (every physics
// step, the entering one included) and exit to the scripts on the nodes of
// both colliders and of their bodies, each told of the other collider.
#pragma once
#include "platform/scene/component.h"
#include "platform/physics/shape_overlap.h"

namespace truck {

class PhysicsWorld;
class RigidBody;
struct ColliderState;

class Collider : public Component {
 public:
  // Settings; a change is applied at the next physics step.
  Vec3 center() const { return center_; }  // in the node's frame
  void setCenter(Vec3 c);
  bool isTrigger() const { return isTrigger_; }  // reports overlaps instead of colliding
  void setIsTrigger(bool on);

  // The body it belongs to (the nearest on its node or a parent), or null.
  RigidBody* attachedBody() const;
  // The shape in world space, as the physics sees it now.
  ShapeGeom worldShape() const;

  void onEnable() override;
  void onDisable() override;
  void onSceneChanged(Scene& from) override;
  void onFieldsChanged() override;

 protected:
  // The shape in the node's frame, given the node's world scale.
  virtual ShapeGeom localShape(Vec3 scale) const = 0;
  virtual bool canBeTrigger() const { return true; }
  // Asks the world to read the settings again at the next step.
  void changed();
  Vec3 center_{0.f};
  bool isTrigger_ = false;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  ColliderState* state_ = nullptr;
};

}  // namespace truck
