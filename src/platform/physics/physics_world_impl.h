// The physics world's workings, shared by the sources that each do one of
// its jobs: joining and leaving, building Bullet's side, syncing bodies
// in and out, wheels and joints, trigger pairing, and the scripts' calls.
#pragma once
#include <algorithm>
#include <array>
#include <chrono>
#include <deque>

#include "platform/core/flat_table.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_state.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace truck {

namespace physics_detail {

// Collision groups. Bullet's defaults put kinematic bodies in the static
// group, which never meets itself: a kinematic body would never reach a
// static trigger. Triggers get groups of their own that meet everything
// that belongs to a body; two body-less shapes never pair.
enum Group : int {
  kDynamic = 1,
  kStatic = 2,
  kKinematic = 4,
  kBodyTrigger = 64,
  kStaticTrigger = 128,
};
inline constexpr int kAllGroups = -1;

inline int maskOf(int group) {
  switch (group) {
    case kStatic: return kDynamic | kBodyTrigger;
    case kKinematic: return kDynamic | kBodyTrigger | kStaticTrigger;
    case kStaticTrigger: return kDynamic | kKinematic | kBodyTrigger;
    default: return kAllGroups;
  }
}

inline constexpr float kFriction = 0.6f;
inline constexpr float kMinMass = 1e-3f;

using Clock = std::chrono::steady_clock;

// Trigger objects only report overlaps, which the world works out itself:
// Bullet builds no contacts for them. (Asked from the narrowphase's threads
// in a threaded world: it reads only the two objects.)
template <class Base>
class TriggerAware : public Base {
 public:
  using Base::Base;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (!a->hasContactResponse() || !b->hasContactResponse()) return false;
    return Base::needsCollision(a, b);
  }
};

// Bullet's threads for a world of `threads` (above 1): its task scheduler,
// one for the process, set to that many threads. Null where Bullet has no
// threads (the browser build): the world then runs on one.
btITaskScheduler* physicsScheduler(int threads);

// Bullet scans every pair for each object that leaves the world, which is
// quadratic when many leave at once; the world removes their pairs in one
// pass first and then lets the per-object scans be skipped.
class BatchedPairCache : public btHashedOverlappingPairCache {
 public:
  bool pairsAlreadyRemoved = false;
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* p, btDispatcher* d) override {
    if (!pairsAlreadyRemoved) btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(p, d);
  }
  void cleanProxyFromPairs(btBroadphaseProxy* p, btDispatcher* d) override {
    if (!pairsAlreadyRemoved) btHashedOverlappingPairCache::cleanProxyFromPairs(p, d);
  }
};

struct PartnerKey {
  const ColliderState* trigger;
  const btCollisionObject* object;
  bool operator==(const PartnerKey& o) const { return trigger == o.trigger && object == o.object; }
};
struct PartnerKeyHash {
  uint64_t operator()(const PartnerKey& k) const {
    return mixBits(reinterpret_cast<uintptr_t>(k.trigger) * 31 + reinterpret_cast<uintptr_t>(k.object));
  }
};
struct ContactKeyHash {
  uint64_t operator()(uint64_t k) const { return mixBits(k); }
};

inline uint64_t contactKey(const ColliderState* t, const ColliderState* o) { return (uint64_t(t->id) << 32) | o->id; }

inline bool sameShape(const ShapeGeom& a, const ShapeGeom& b) {
  return a.kind == b.kind && a.center == b.center && a.half == b.half && a.radius == b.radius;
}

template <class T>
void eraseValue(std::vector<T*>& v, T* x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it != v.end()) v.erase(it);
}

// A kinematic body standing still is given its velocities from the same
// placement, at both ends, every step: Bullet's sums on it are kept and
// handed back while that placement and the step are the same to the bit.
// Any other body, or a changed placement, goes through Bullet as before.
class StillKinematics {
 public:
  // What btRigidBody::saveKinematicState(dt) leaves in the body.
  void save(btRigidBody& b, btScalar dt);

 private:
  struct Kept {
    const btRigidBody* body = nullptr;
    btScalar dt = 0;
    btTransform pose;
    btVector3 linear, angular;
  };
  static bool sameBits(const btTransform& a, const btTransform& b);
  std::array<Kept, 16> kept_;
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
  class PairWatcher : public btOverlappingPairCallback {
   public:
    explicit PairWatcher(Impl& w) : w_(w) {}
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
      w_.pairAdded(a, b);
      return nullptr;
    }
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*) override {
      w_.pairRemoved(a, b);
      return nullptr;
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

   private:
    Impl& w_;
  };

  struct Exit {
    ColliderState* trigger;
    ColliderState* other;
  };
  enum class Call { Enter, Stay, Exit };

  PhysicsWorld& self;
  Scene& scene;

  // Threads stepping Bullet's world: 1 is the single-threaded world; more
  // share the narrowphase, the islands' solving and the integration.
  const int threads;
  btDefaultCollisionConfiguration config;
  std::unique_ptr<btCollisionDispatcher> ownDispatcher;
  btCollisionDispatcher& dispatcher;
  physics_detail::BatchedPairCache pairCache;
  btDbvtBroadphase broadphase{&pairCache};
  std::unique_ptr<btConstraintSolver> solver;
  std::unique_ptr<btConstraintSolver> solverMt;  // the threaded world's large islands
  PairWatcher watcher{*this};
  PhysObject retired{PhysObject::RetiredKind};

  // Records, owned here. The Bullet world below points into them and is
  // reset first when the world goes.
  std::vector<std::unique_ptr<BodyState>> bodies;        // live, by slot
  std::vector<std::unique_ptr<ColliderState>> colliders;  // live, by slot
  // Their nodes' placements, by the same slots: checked every step, so
  // kept together.
  std::vector<PlacementWatch> bodyWatches, colliderWatches;
  std::vector<std::unique_ptr<WheelState>> wheelStore;
  std::vector<std::unique_ptr<JointState>> jointStore;
  // Pairs and overlaps by their two ends; flat, so crossing a trigger's
  // edge allocates nothing.
  FlatTable<physics_detail::PartnerKey, Partner, physics_detail::PartnerKeyHash> partners;
  FlatTable<uint64_t, Contact, physics_detail::ContactKeyHash> contactIndex;
  std::vector<Contact*> contacts;  // live and newly dead, oldest first

  std::unique_ptr<btDiscreteDynamicsWorld> world;

  std::vector<ColliderState*> triggers;  // live triggers, by triggerSlot
  std::vector<VehicleRig*> rigs;
  std::vector<TrailerBehaviour*> trailers;

  // Left the world since the last step: freed once Bullet lets go of them.
  std::vector<std::unique_ptr<BodyState>> deadBodies;
  std::vector<std::unique_ptr<ColliderState>> deadColliders;
  std::vector<std::unique_ptr<WheelState>> deadWheels;
  std::vector<std::unique_ptr<JointState>> deadJoints;
  std::vector<std::unique_ptr<btCollisionObject>> retiredObjects;
  std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
  std::vector<btCollisionObject*> removals;  // to take out of Bullet's world
  std::vector<BodyState*> readd;             // taken out to come back in another group

  std::vector<BodyState*> dirtyBodies;        // to work on at the next step
  std::vector<ColliderState*> dirtyColliders;
  std::vector<BodyState*> vehicles;           // bodies with wheels in Bullet
  std::vector<Collider*> flipped;
  std::vector<WheelCollider*> wheelScratch;

  std::vector<Partner*> retest;               // pairs to test at this step
  std::deque<Partner> partnerPool;            // pairs live here, reused
  std::vector<Partner*> freePartners;
  std::vector<Partner*> deadPartners;         // free once this step's tests are done
  std::deque<Contact> contactPool;            // contacts live here, reused
  std::vector<Contact*> freeContacts;

  std::vector<Contact*> recheck;
  std::vector<Contact*> enters;
  std::vector<Exit> exits;
  std::vector<std::pair<int, BodyState*>> moved;

  // Scripts by node, rebuilt when the scene's scripts change.
  std::vector<const SceneNode*> listenerNodes;
  std::vector<GameScript*> listenerScripts;
  std::vector<std::pair<const SceneNode*, GameScript*>> listenerScratch;
  uint64_t rosterHash = 0, listenerEpoch = 1;
  // The scan of placement watches is passed over while the last one found
  // none changed, the last step's writes left them all as they were, and
  // nothing has been placed since (two bodies on one node watch each other).
  bool watchesClean = false, ownWritesOnly = false, sharedBodyNodes = false;
  std::pair<uint64_t, uint64_t> writesIn{0, 0}, writesLeft{0, 0};  // as syncIn and afterStep left them
  // The scene's count of placements written; the tree's version covers
  // nodes coming, going and moving.
  std::pair<uint64_t, uint64_t> placementWrites() const { return {scene.treeVersion(), scene.placementWrites()}; }
  // With no body awake after a step and none woken since, Bullet wakes
  // none either: the look for moved bodies is passed over.
  bool anyAwake = true, woken = true;
  // No overlap had a script to stay for, as of the last stay pass at that epoch.
  bool staysUnheard = false;
  uint64_t unheardEpoch = 0;

  uint32_t nextColliderId = 1;
  size_t deadContacts = 0;
  bool timing = false;
  bool retestSkip = true;  // off only to check it against testing every pair
  bool sideBySide = true;  // off only to check it against one thread's order
  size_t skippedTests = 0;
  double simSeconds = 0, triggerSeconds = 0, dispatchSeconds = 0, syncSeconds = 0;

  Impl(PhysicsWorld& s, Scene& sc, int threadCount);
  ~Impl();

  // ---- joining and leaving (physics_members.cpp) ---------------------------

  static BodyState* registeredBody(const SceneNode& n, const BodyState* except = nullptr) {
    for (auto& c : n.components())
      if (auto* rb = dynamic_cast<RigidBody*>(c.get()))
        if (rb->state_ && rb->state_ != except && !rb->state_->dead) return rb->state_;
    return nullptr;
  }

  static BodyState* resolveOwner(const SceneNode& n, const BodyState* except = nullptr) {
    for (const SceneNode* p = &n; p; p = p->parent())
      if (BodyState* b = registeredBody(*p, except)) return b;
    return nullptr;
  }

  // Swaps the last entry into the slot and hands the slot's owner back.
  template <class T>
  static std::unique_ptr<T> takeSlot(std::vector<std::unique_ptr<T>>& list, std::vector<PlacementWatch>& watches,
                                     uint32_t slot) {
    std::unique_ptr<T> out = std::move(list[slot]);
    if (slot + 1 != list.size()) {
      list[slot] = std::move(list.back());
      list[slot]->slot = slot;
      watches[slot] = watches.back();
    }
    list.pop_back();
    watches.pop_back();
    return out;
  }

  // Ownership and membership.
  void retireObject(ColliderState& c);
  void detachFromOwner(ColliderState& c);
  void attachToOwner(ColliderState& c, BodyState* b);
  void rehome(ColliderState& c, BodyState* to);
  void rehomeWheel(WheelState& w, BodyState* to);
  void claimSubtree(BodyState& b);
  void addBody(RigidBody& r);
  void removeBody(RigidBody& r);
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void addWheel(WheelCollider& w);
  void removeWheel(WheelCollider& w);
  void addJoint(Joint& j);
  void removeJoint(Joint& j);
  void bodyChanged(RigidBody& r);
  void colliderChanged(Collider& c);

  // ---- building Bullet's side (physics_bodies.cpp) -------------------------

  static btTransform bodyPose(const BodyState& b) {
    btTransform t = nodePose(b.body->node());
    return t * btTransform(btQuaternion::getIdentity(), toBt(b.com));
  }

  btTransform worldTransform(const ColliderState& c) const {
    return c.owner && c.owner->rb ? c.owner->rb->getWorldTransform() * c.rel : c.rel;
  }

  enum class Placed { Same, Moved, Reshaped };
  // Shapes, objects, masses and the world's membership.
  Placed place(ColliderState& c);
  void buildObject(ColliderState& c);
  void moveObject(ColliderState& c);
  void applyProps(BodyState& b);
  void activation(BodyState& b);
  void updateMass(BodyState& b);
  void rebuildShape(BodyState& b);
  void createBody(BodyState& b);
  void addBodyToWorld(BodyState& b);
  void flushRemovals();

  // ---- wheels, vehicles and joints (physics_vehicles.cpp) ------------------

  static BodyState* jointTarget(const Joint& j) {
    RigidBody* t = j.connectedBody.get();
    return t && t->state_ && !t->state_->dead ? t->state_ : nullptr;
  }
  // Vehicles and joints, built and dropped; the rigs' controls; the wheels' results.
  void buildVehicle(BodyState& b);
  void dropVehicle(BodyState& b);
  void dropJoint(JointState& js);
  void buildJoint(JointState& js);
  const std::vector<WheelCollider*>& wheelsOf(const BodyState* b);
  void controlVehicles(float dt);
  void writeWheels(float dt);

  // ---- syncing bodies in and out (physics_sync.cpp) ------------------------

  void markBody(BodyState& b) {
    woken = true;
    if (b.queued || b.dead) return;
    b.queued = true;
    dirtyBodies.push_back(&b);
  }
  void markCollider(ColliderState& c) {
    if (c.queued || c.dead) return;
    c.queued = true;
    dirtyColliders.push_back(&c);
  }

  // Its placement or shape changed: the triggers around it look again.
  void queuePartner(Partner* p) {
    if (p->queued || p->dead) return;
    p->queued = true;
    retest.push_back(p);
  }
  void touch(PhysObject& o) {
    ++o.stamp;
    for (Partner* p : o.watchers) queuePartner(p);
    if (o.kind == PhysObject::TriggerKind)
      for (Partner* p : static_cast<ColliderState&>(o).partners) queuePartner(p);
  }
  // The body's node as it was just written: a chain through other bodies
  // is recorded again, a lone node's own version noted.
  void watchAgain(BodyState& b, bool nested) {
    if (nested) bodyWatches[b.slot].record(b.node, nullptr);
    else bodyWatches[b.slot].refreshSelf();
  }
  // Watches the body's node from here, and notes how deep it is.
  void watchBody(BodyState& b) {
    bodyWatches[b.slot].record(b.node, nullptr);
    uint16_t depth = 0;
    for (const SceneNode* p = b.node->parent(); p; p = p->parent()) ++depth;
    b.depth = depth;
  }
  // Components into Bullet before a step; bodies back to their nodes and
  // the triggers' overlaps after.
  void syncIn();
  void afterStep(float dt);
  bool collectMoved();
  void placeMoved(bool nested);
  void tellMoved();

  // ---- trigger pairing (physics_trigger_pairs.cpp) -------------------------

  static PhysObject* stateOf(const btCollisionObject* o) { return static_cast<PhysObject*>(o->getUserPointer()); }

  template <class F>
  static void forCandidates(PhysObject* o, F&& f) {
    if (o->dead) return;
    if (o->kind == PhysObject::BodyKind) {
      auto* b = static_cast<BodyState*>(o);
      if (b->soleSolid) f(b->soleSolid);
      else
        for (ColliderState* c : b->solids) f(c);
    } else if (o->kind != PhysObject::RetiredKind) {
      f(static_cast<ColliderState*>(o));
    }
  }

  static bool built(const ColliderState& c) {
    if (c.trigger || !c.owner) return c.object && c.inWorld;
    return c.owner->rb && c.owner->inWorld && c.btShape;
  }
  // Broadphase neighbours, contacts and the overlap tests.
  void clearPartners(ColliderState& t);
  void dropPartner(Partner* p);
  void killContact(Contact* k);
  bool pickTrigger(btBroadphaseProxy* a, btBroadphaseProxy* b, ColliderState*& t, btCollisionObject*& other);
  void pairAdded(btBroadphaseProxy* a, btBroadphaseProxy* b);
  void pairRemoved(btBroadphaseProxy* a, btBroadphaseProxy* b);
  ShapeGeom worldGeom(const ColliderState& c) const;
  bool touches(const ColliderState& t, const ColliderState& c) const;
  bool testPair(ColliderState* t, ColliderState* c, Partner* via = nullptr);
  float clearance(const ColliderState& t, const ColliderState& c, const btVector3& centre, bool hit) const;
  bool standsCleared(const Partner& p) const;
  void findOverlaps();

  // ---- telling scripts (physics_trigger_calls.cpp) -------------------------

  static bool live(const ColliderState& c) { return !c.dead && !c.collider->destroyPending(); }
  // The scripts by node, and the enter/exit/stay calls.
  void refreshListeners();
  void rangeOf(const SceneNode* n, uint32_t& from, uint32_t& count) const;
  void ensureListeners(ColliderState& c);
  void tell(Call call, ColliderState& self, ColliderState& other);
  void dispatch();

  void step(float dt);
};

}  // namespace truck
