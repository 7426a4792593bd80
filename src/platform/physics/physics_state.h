// The physics world's own records of each body, collider, wheel and joint
// and the Bullet objects behind them; shared by the physics sources only.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/placement_watch.h"
#include "platform/scene/scene_node.h"
#include "platform/physics/shape_overlap.h"

namespace truck {

class RigidBody;
class Collider;
class WheelCollider;
class Joint;
class GameScript;
struct ColliderState;
struct WheelState;
struct JointState;
struct Contact;
struct Partner;

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A node's world placement, without scale.
inline btTransform nodePose(const SceneNode& n) {
  return btTransform(toBt(n.transform().rotation()), toBt(n.transform().position()));
}

// What a Bullet collision object's user pointer leads to.
struct PhysObject {
  enum Kind : uint8_t { BodyKind, StaticKind, TriggerKind, RetiredKind };
  explicit PhysObject(Kind k) : kind(k) {}
  Kind kind;
  bool dead = false;
  uint32_t stamp = 1;              // bumped whenever its placement or shape changes
  uint32_t form = 0;               // a body's: bumped whenever its shape is built again
  std::vector<Partner*> watchers;  // triggers whose bounds overlap its own
};

// Fields read every step come first, to share a cache line.
struct BodyState : PhysObject {
  BodyState() : PhysObject(BodyKind) {}
  std::unique_ptr<btRigidBody> rb;
  ColliderState* soleSolid = nullptr;    // its one non-trigger collider, when there is only one
  uint16_t depth = 0;        // parents above its node, as of its last placement watch
  bool kinematic = false, inWorld = false;
  bool movedByHand = false;  // found moved at the start of this sync
  RigidBody* body = nullptr;
  const SceneNode* node = nullptr;
  // What Bullet was last given.
  float mass = 0.f, drag = 0.f, angularDrag = 0.f;
  bool gravity = true;
  bool shapeDirty = true, propsDirty = true, wheelsDirty = false, replace = false;
  bool queued = false;       // in the world's list of bodies to work on
  bool moveSmooth = false;   // movePosition wrote the node to moveKey
  Vec3 com{0.f};
  uint32_t slot = 0;         // place in the world's list
  uint64_t moveKey = 0;

  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderState*> solids;    // its non-trigger colliders
  std::vector<ColliderState*> triggers;  // trigger colliders riding on it
  std::vector<WheelState*> wheels;
  std::unique_ptr<btVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  std::vector<BodyState*> linked;        // bodies jointed to it (wheel rays pass them)
};

// What testing a pair reads comes first.
struct ColliderState : PhysObject {
  ColliderState() : PhysObject(StaticKind) {}
  BodyState* owner = nullptr;
  std::unique_ptr<btCollisionObject> object; // own Bullet object: static body or trigger
  ShapeGeom shape;                           // in the node's frame, scaled
  float bound = 0.f;                         // radius of a sphere round the shape
  float inner = 0.f;                         // radius of a sphere inside it, same centre
  bool trigger = false;
  bool inWorld = false;
  btTransform rel = btTransform::getIdentity();  // in the owner's frame
  std::unique_ptr<btCollisionShape> btShape;

  Collider* collider = nullptr;
  const SceneNode* node = nullptr;
  const SceneNode* ownerNode = nullptr;      // where its placement watch stops
  bool placeDirty = true, objectDirty = true;
  bool fieldsDirty = false;                  // its settings were written
  bool queued = false;                       // in the world's list to work on
  uint32_t id = 0;
  uint32_t slot = 0, triggerSlot = 0;        // places in the world's lists
  Vec3 scale{1.f};                           // the node's world scale it was made for

  std::vector<Contact*> contacts;            // trigger overlaps it takes part in
  std::vector<Partner*> partners;            // broadphase neighbours, for a trigger

  // Where its listeners start and how many, in the world's listener table.
  uint32_t selfFrom = 0, selfCount = 0, bodyFrom = 0, bodyCount = 0;
  uint32_t stayCount = 0;  // of those, the ones that handle stays
  uint64_t listenerEpoch = 0;
};

struct WheelState {
  WheelCollider* wheel = nullptr;
  BodyState* owner = nullptr;
  bool dead = false;
  int index = -1;            // in the owner's vehicle
  PlacementWatch watch;      // its node up to the owner's
  btVector3 connection{0, 0, 0};  // in the owner's frame
  // What the vehicle was built with.
  float radius = 0, suspension = 0, spring = 0, damper = 0, friction = 0;
};

struct JointState {
  Joint* joint = nullptr;
  bool dead = false;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyState* a = nullptr;    // own body
  BodyState* b = nullptr;    // connected body
  Vec3 anchor{0.f}, limit{0.f};
};

// A trigger overlap between a trigger collider and another collider.
struct Contact {
  ColliderState* trigger = nullptr;
  ColliderState* other = nullptr;
  Collider* triggerCollider = nullptr;
  Collider* otherCollider = nullptr;
  uint32_t atTrigger = 0, atOther = 0;  // places in the two colliders' lists
  Partner* via = nullptr;               // the pair it was found through, if single
  bool dead = false;
  // Whether scripts stay on either side, as of listenerEpoch.
  bool triggerHears = false, otherHears = false;
  uint64_t listenerEpoch = 0;
};

// A Bullet object whose bounds overlap a trigger's: its colliders are
// tested whenever either of the two moves. What a step's retest reads
// comes first.
struct Partner {
  ColliderState* trigger = nullptr;
  PhysObject* state = nullptr;           // what the object stands for
  uint32_t seenTrigger = 0, seenObject = 0;
  Contact* contact = nullptr;            // its overlap, when the object has one collider
  bool queued = false, dead = false;
  // A body with one collider, as of its last real test: that collider's
  // centre then (and its place on the body), and how far the centre may go
  // from there, turning as it likes, before its overlap with the trigger
  // could change. Good while the trigger and the body's shape stay as they
  // were and the overlap was not ended some other way.
  bool clearedHit = false;
  float clearance = 0.f;
  uint32_t clearedForm = 0;
  const ColliderState* cleared = nullptr;
  btVector3 testedAt{0, 0, 0};
  btVector3 clearedRel{0, 0, 0};
  btCollisionObject* object = nullptr;
  uint32_t atTrigger = 0, atObject = 0;  // places in the two lists
};

}  // namespace truck
