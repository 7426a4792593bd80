// A configurable joint from the body on its node to a connected body: the
// anchor points are held together and turning about each of the joint's
// axes is free, limited or locked. With no connected body it holds nothing.
#pragma once
#include "platform/scene/component.h"
#include "platform/core/link.h"
#include "platform/core/math.h"
#include "platform/physics/rigid_body.h"

namespace truck {

class PhysicsWorld;
class RigidBody;
struct JointState;

class Joint : public Component {
 public:
  Link<RigidBody> connectedBody;  // empty: free; may be set at any time
  Vec3 anchor{0.f};               // in the node's frame
  // Degrees either way about the node's x, y and z axes; below 0 free, 0 locked.
  Vec3 angularLimit{-1.f, -1.f, -1.f};

  void setConnectedBody(RigidBody* b) { connectedBody = b; }
  // The body on this node or a parent that the joint holds.
  RigidBody* body() const;
  // Linking two bodies in the world as of the last physics step.
  bool isConnected() const;

  void onEnable() override;
  void onDisable() override;
  void onSceneChanged(Scene& from) override;
  void describe(Describer& d) override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  JointState* state_ = nullptr;
};

}  // namespace truck
