#include "platform/physics/physics_world.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "platform/physics/collider.h"
#include "platform/scene/game_script.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_state.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene_node.h"
#include "platform/physics/trailer_behaviour.h"
#include "platform/physics/wheel_raycaster.h"
#include "platform/physics/vehicle_rig.h"
#include "platform/physics/wheel_collider.h"

namespace truck {

namespace {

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
constexpr int kAllGroups = -1;

int maskOf(int group) {
  switch (group) {
    case kStatic: return kDynamic | kBodyTrigger;
    case kKinematic: return kDynamic | kBodyTrigger | kStaticTrigger;
    case kStaticTrigger: return kDynamic | kKinematic | kBodyTrigger;
    default: return kAllGroups;
  }
}

constexpr float kFriction = 0.6f;
constexpr float kMinMass = 1e-3f;

using Clock = std::chrono::steady_clock;

// Trigger objects only report overlaps, which the world works out itself:
// Bullet builds no contacts for them.
class TriggerAwareDispatcher : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (!a->hasContactResponse() || !b->hasContactResponse()) return false;
    return btCollisionDispatcher::needsCollision(a, b);
  }
};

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
  size_t operator()(const PartnerKey& k) const {
    return std::hash<const void*>()(k.trigger) * 31 + std::hash<const void*>()(k.object);
  }
};

uint64_t contactKey(const ColliderState* t, const ColliderState* o) { return (uint64_t(t->id) << 32) | o->id; }

bool sameShape(const ShapeGeom& a, const ShapeGeom& b) {
  return a.kind == b.kind && a.center == b.center && a.half == b.half && a.radius == b.radius;
}

template <class T>
void eraseValue(std::vector<T*>& v, T* x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it != v.end()) v.erase(it);
}

}  // namespace

// ---------------------------------------------------------------------------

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

  btDefaultCollisionConfiguration config;
  TriggerAwareDispatcher dispatcher{&config};
  BatchedPairCache pairCache;
  btDbvtBroadphase broadphase{&pairCache};
  btSequentialImpulseConstraintSolver solver;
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
  std::unordered_map<PartnerKey, std::unique_ptr<Partner>, PartnerKeyHash> partners;
  std::unordered_map<uint64_t, Contact*> contactIndex;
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
  std::vector<std::unique_ptr<Partner>> deadPartners;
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

  uint32_t nextColliderId = 1;
  size_t deadContacts = 0;
  bool timing = false;
  double simSeconds = 0, triggerSeconds = 0, dispatchSeconds = 0;

  Impl(PhysicsWorld& s, Scene& sc) : self(s), scene(sc) {
    retired.dead = true;  // objects on their way out of Bullet's world
    world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setGravity(btVector3(0, -9.81f, 0));
    // Sleeping objects keep their bounds; only moving ones are refreshed.
    world->setForceUpdateAllAabbs(false);
    static_cast<btOverlappingPairCache&>(pairCache).setInternalGhostPairCallback(&watcher);
  }

  ~Impl() {
    static_cast<btOverlappingPairCache&>(pairCache).setInternalGhostPairCallback(nullptr);
    for (auto& j : jointStore)
      if (j->constraint) world->removeConstraint(j->constraint.get());
    for (auto& j : deadJoints)
      if (j->constraint) world->removeConstraint(j->constraint.get());
    for (auto* list : {&bodies, &deadBodies})
      for (auto& b : *list)
        if (b->vehicle) world->removeAction(b->vehicle.get());
    // Every pair goes in one pass; the world's own teardown then skips the
    // per-object scans.
    auto& pairs = pairCache.getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) pairCache.cleanOverlappingPair(pairs[i], &dispatcher);
    pairCache.pairsAlreadyRemoved = true;
    world.reset();
  }

  // ---- ownership ----------------------------------------------------------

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

  void retireObject(ColliderState& c) {
    if (!c.object) return;
    c.object->setUserPointer(&retired);
    if (c.inWorld) removals.push_back(c.object.get());
    retiredObjects.push_back(std::move(c.object));
    c.inWorld = false;
    clearPartners(c);
  }

  void clearPartners(ColliderState& t) {
    while (!t.partners.empty()) dropPartner(t.partners.back());
  }

  void dropPartner(Partner* p) {
    auto it = partners.find(PartnerKey{p->trigger, p->object});
    if (it == partners.end()) return;
    auto unlink = [](std::vector<Partner*>& list, uint32_t at, bool triggerSide) {
      Partner* last = list.back();
      list[at] = last;
      (triggerSide ? last->atTrigger : last->atObject) = at;
      list.pop_back();
    };
    unlink(p->trigger->partners, p->atTrigger, true);
    unlink(p->state->watchers, p->atObject, false);
    if (p->contact) {
      p->contact->via = nullptr;
      p->contact = nullptr;
    }
    p->dead = true;
    deadPartners.push_back(std::move(it->second));
    partners.erase(it);
  }

  void detachFromOwner(ColliderState& c) {
    if (!c.owner) return;
    if (c.trigger) eraseValue(c.owner->triggers, &c);
    else {
      eraseValue(c.owner->solids, &c);
      c.owner->soleSolid = c.owner->solids.size() == 1 ? c.owner->solids[0] : nullptr;
      c.owner->shapeDirty = true;
      markBody(*c.owner);
    }
    c.owner = nullptr;
    c.ownerNode = nullptr;
  }

  void attachToOwner(ColliderState& c, BodyState* b) {
    c.owner = b;
    c.ownerNode = b ? b->node : nullptr;
    markCollider(c);
    if (!b) return;
    if (c.trigger) b->triggers.push_back(&c);
    else {
      b->solids.push_back(&c);
      b->soleSolid = b->solids.size() == 1 ? b->solids[0] : nullptr;
      b->shapeDirty = true;
      markBody(*b);
    }
  }

  // The collider now belongs to another body (or none): its Bullet side is
  // rebuilt, and its overlaps are tested again rather than dropped.
  void rehome(ColliderState& c, BodyState* to) {
    if (c.owner == to) return;
    detachFromOwner(c);
    retireObject(c);
    attachToOwner(c, to);
    c.placeDirty = c.objectDirty = true;
    c.listenerEpoch = 0;
    touch(c);
    for (Contact* k : c.contacts) {
      k->listenerEpoch = 0;
      recheck.push_back(k);
    }
  }

  void rehomeWheel(WheelState& w, BodyState* to) {
    if (w.owner == to) return;
    if (w.owner) {
      eraseValue(w.owner->wheels, &w);
      w.owner->wheelsDirty = true;
      markBody(*w.owner);
    }
    w.owner = to;
    w.index = -1;
    w.watch.record(&w.wheel->node(), to ? to->node : nullptr);
    if (to) {
      to->wheels.push_back(&w);
      to->wheelsDirty = true;
      markBody(*to);
    }
  }

  // A new body takes over the colliders and wheels below it that nothing
  // nearer owns.
  void claimSubtree(BodyState& b) {
    auto walk = [&](auto& rec, const SceneNode& n) -> void {
      if (&n != &b.body->node() && registeredBody(n)) return;
      for (auto& comp : n.components()) {
        if (auto* c = dynamic_cast<Collider*>(comp.get())) {
          if (c->state_ && !c->state_->dead) rehome(*c->state_, &b);
        } else if (auto* w = dynamic_cast<WheelCollider*>(comp.get())) {
          if (w->state_ && !w->state_->dead) rehomeWheel(*w->state_, &b);
        }
      }
      for (auto& ch : n.children()) rec(rec, *ch);
    };
    walk(walk, b.body->node());
  }

  // ---- joining and leaving -------------------------------------------------

  void addBody(RigidBody& r) {
    if (r.state_) return;
    auto s = std::make_unique<BodyState>();
    s->body = &r;
    s->node = &r.node();
    r.state_ = s.get();
    s->slot = static_cast<uint32_t>(bodies.size());
    BodyState& b = *s;
    bodies.push_back(std::move(s));
    bodyWatches.emplace_back();
    markBody(b);
    claimSubtree(b);
  }

  void removeBody(RigidBody& r) {
    BodyState* s = r.state_;
    if (!s) return;
    r.state_ = nullptr;
    s->dead = true;
    if (s->rb) {
      s->rb->setUserPointer(&retired);
      if (s->inWorld) removals.push_back(s->rb.get());
    }
    // What it carried goes to the next body up, or becomes static.
    auto solids = s->solids;
    auto trig = s->triggers;
    auto whs = s->wheels;
    for (ColliderState* c : solids) rehome(*c, resolveOwner(c->collider->node(), s));
    for (ColliderState* c : trig) rehome(*c, resolveOwner(c->collider->node(), s));
    for (WheelState* w : whs) rehomeWheel(*w, resolveOwner(w->wheel->node(), s));
    for (BodyState* l : s->linked) eraseValue(l->linked, s);
    s->linked.clear();
    deadBodies.push_back(takeSlot(bodies, bodyWatches, s->slot));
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

  void addCollider(Collider& c) {
    if (c.state_) return;
    auto s = std::make_unique<ColliderState>();
    s->collider = &c;
    s->node = &c.node();
    s->id = nextColliderId++;
    s->trigger = c.isTrigger();
    s->kind = s->trigger ? PhysObject::TriggerKind : PhysObject::StaticKind;
    c.state_ = s.get();
    s->slot = static_cast<uint32_t>(colliders.size());
    if (s->trigger) {
      s->triggerSlot = static_cast<uint32_t>(triggers.size());
      triggers.push_back(s.get());
    }
    colliders.push_back(std::move(s));
    colliderWatches.emplace_back();
    attachToOwner(*colliders.back(), resolveOwner(c.node()));
  }

  void killContact(Contact* k) {
    if (k->dead) return;
    k->dead = true;
    ++deadContacts;
    if (k->via) {
      k->via->contact = nullptr;
      k->via = nullptr;
    }
    contactIndex.erase(contactKey(k->trigger, k->other));
    auto unlink = [](ColliderState* c, uint32_t at) {
      auto& list = c->contacts;
      Contact* last = list.back();
      list[at] = last;
      if (last->trigger == c) last->atTrigger = at;
      else last->atOther = at;
      list.pop_back();
    };
    unlink(k->trigger, k->atTrigger);
    unlink(k->other, k->atOther);
  }

  void removeCollider(Collider& c) {
    ColliderState* s = c.state_;
    if (!s) return;
    c.state_ = nullptr;
    s->dead = true;
    // Leaving sends nothing: its overlaps just end.
    while (!s->contacts.empty()) killContact(s->contacts.back());
    detachFromOwner(*s);
    retireObject(*s);
    if (s->trigger) {
      ColliderState* last = triggers.back();
      triggers[s->triggerSlot] = last;
      last->triggerSlot = s->triggerSlot;
      triggers.pop_back();
    }
    deadColliders.push_back(takeSlot(colliders, colliderWatches, s->slot));
  }

  void addWheel(WheelCollider& w) {
    if (w.state_) return;
    auto s = std::make_unique<WheelState>();
    s->wheel = &w;
    w.state_ = s.get();
    rehomeWheel(*s, resolveOwner(w.node()));
    wheelStore.push_back(std::move(s));
  }

  void removeWheel(WheelCollider& w) {
    WheelState* s = w.state_;
    if (!s) return;
    w.state_ = nullptr;
    rehomeWheel(*s, nullptr);
    s->dead = true;
    w.grounded_ = false;
    w.rpm_ = 0;
    for (auto it = wheelStore.begin(); it != wheelStore.end(); ++it)
      if (it->get() == s) {
        deadWheels.push_back(std::move(*it));
        wheelStore.erase(it);
        break;
      }
  }

  void addJoint(Joint& j) {
    if (j.state_) return;
    auto s = std::make_unique<JointState>();
    s->joint = &j;
    j.state_ = s.get();
    jointStore.push_back(std::move(s));
  }

  void removeJoint(Joint& j) {
    JointState* s = j.state_;
    if (!s) return;
    j.state_ = nullptr;
    s->dead = true;
    for (auto it = jointStore.begin(); it != jointStore.end(); ++it)
      if (it->get() == s) {
        deadJoints.push_back(std::move(*it));
        jointStore.erase(it);
        break;
      }
  }

  // ---- broadphase neighbours of triggers ----------------------------------

  static PhysObject* stateOf(const btCollisionObject* o) { return static_cast<PhysObject*>(o->getUserPointer()); }

  // Which side of a pair is the trigger that keeps it (the older of two).
  bool pickTrigger(btBroadphaseProxy* a, btBroadphaseProxy* b, ColliderState*& t, btCollisionObject*& other) {
    auto* oa = static_cast<btCollisionObject*>(a->m_clientObject);
    auto* ob = static_cast<btCollisionObject*>(b->m_clientObject);
    PhysObject* sa = stateOf(oa);
    PhysObject* sb = stateOf(ob);
    bool ta = sa && sa->kind == PhysObject::TriggerKind;
    bool tb = sb && sb->kind == PhysObject::TriggerKind;
    if (ta && tb) {
      bool aFirst = static_cast<ColliderState*>(sa)->id < static_cast<ColliderState*>(sb)->id;
      t = static_cast<ColliderState*>(aFirst ? sa : sb);
      other = aFirst ? ob : oa;
    } else if (ta) {
      t = static_cast<ColliderState*>(sa);
      other = ob;
    } else if (tb) {
      t = static_cast<ColliderState*>(sb);
      other = oa;
    } else {
      return false;
    }
    return true;
  }

  void pairAdded(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    ColliderState* t;
    btCollisionObject* other;
    if (!pickTrigger(a, b, t, other) || t->dead) return;
    PhysObject* o = stateOf(other);
    if (!o || o->dead) return;
    auto& slot = partners[PartnerKey{t, other}];
    if (slot) return;
    slot = std::make_unique<Partner>();
    Partner* p = slot.get();
    p->trigger = t;
    p->object = other;
    p->state = o;
    p->atTrigger = static_cast<uint32_t>(t->partners.size());
    t->partners.push_back(p);
    p->atObject = static_cast<uint32_t>(o->watchers.size());
    o->watchers.push_back(p);
    queuePartner(p);
  }

  void pairRemoved(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    ColliderState* t;
    btCollisionObject* other;
    if (!pickTrigger(a, b, t, other)) return;
    auto it = partners.find(PartnerKey{t, other});
    if (it == partners.end()) return;
    Partner* p = it->second.get();
    // The bounds parted: whatever overlapped is tested once more, and leaves.
    PhysObject* o = stateOf(other);
    if (o && !o->dead) forCandidates(o, [&](ColliderState* c) {
        auto k = contactIndex.find(contactKey(t, c));
        if (k != contactIndex.end()) recheck.push_back(k->second);
      });
    dropPartner(p);
  }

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

  // ---- building ------------------------------------------------------------

  static btTransform bodyPose(const BodyState& b) {
    btTransform t = nodePose(b.body->node());
    return t * btTransform(btQuaternion::getIdentity(), toBt(b.com));
  }

  enum class Placed { Same, Moved, Reshaped };

  // Works out the collider's shape and place from its node.
  Placed place(ColliderState& c) {
    const SceneNode& n = c.collider->node();
    Vec3 scale = n.transform().lossyScale();
    ShapeGeom shape = c.collider->localShape(scale);
    btTransform world = nodePose(n) * btTransform(btQuaternion::getIdentity(), toBt(shape.center));
    btTransform rel;
    if (c.owner && &n == c.owner->node)
      rel = btTransform(btQuaternion::getIdentity(), toBt(shape.center - c.owner->com));  // exact, no round trip
    else
      rel = c.owner ? bodyPose(*c.owner).inverse() * world : world;
    bool shapeChanged = !c.btShape || !sameShape(shape, c.shape);
    bool placeChanged = !(rel == c.rel);
    c.scale = scale;
    c.shape = shape;
    c.bound = shape.kind == ShapeGeom::Box ? glm::length(shape.half) : shape.radius;
    c.rel = rel;
    c.fieldsDirty = false;
    colliderWatches[c.slot].record(&n, c.ownerNode);
    c.placeDirty = false;
    if (shapeChanged) {
      if (c.btShape) retiredShapes.push_back(std::move(c.btShape));
      if (shape.kind == ShapeGeom::Box) c.btShape = std::make_unique<btBoxShape>(toBt(shape.half));
      else c.btShape = std::make_unique<btSphereShape>(shape.radius);
    }
    if (shapeChanged || placeChanged) {
      touch(c);
      for (Contact* k : c.contacts) recheck.push_back(k);
    }
    return shapeChanged ? Placed::Reshaped : placeChanged ? Placed::Moved : Placed::Same;
  }

  // A trigger's or static collider's own Bullet object.
  void buildObject(ColliderState& c) {
    c.objectDirty = false;
    if (!c.trigger && c.owner) return;  // part of its body's compound
    int group;
    if (c.trigger) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      // Placed by the world itself, never simulated by Bullet.
      o->forceActivationState(DISABLE_SIMULATION);
      c.object = std::move(o);
      group = c.owner ? kBodyTrigger : kStaticTrigger;
    } else {
      btRigidBody::btRigidBodyConstructionInfo ci(0.f, nullptr, c.btShape.get());
      ci.m_friction = kFriction;
      c.object = std::make_unique<btRigidBody>(ci);
      group = kStatic;
    }
    c.object->setCollisionShape(c.btShape.get());
    c.object->setUserPointer(&c);
    c.object->setWorldTransform(worldTransform(c));
    if (auto* rb = btRigidBody::upcast(c.object.get())) world->addRigidBody(rb, group, maskOf(group));
    else world->addCollisionObject(c.object.get(), group, maskOf(group));
    c.inWorld = true;
    touch(c);
  }

  btTransform worldTransform(const ColliderState& c) const {
    return c.owner && c.owner->rb ? c.owner->rb->getWorldTransform() * c.rel : c.rel;
  }

  // Moves a trigger or static object to where its collider now is.
  void moveObject(ColliderState& c) {
    if (!c.object) return;
    c.object->setWorldTransform(worldTransform(c));
    if (c.inWorld) world->updateSingleAabb(c.object.get());
    touch(c);
  }

  void applyProps(BodyState& b) {
    RigidBody& r = *b.body;
    btRigidBody& rb = *b.rb;
    b.kinematic = r.isKinematic();
    b.mass = b.kinematic ? 0.f : std::max(r.mass(), kMinMass);
    b.gravity = r.useGravity();
    b.drag = r.drag();
    b.angularDrag = r.angularDrag();
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    if (b.gravity) rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    else rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setDamping(std::clamp(b.drag, 0.f, 1.f), std::clamp(b.angularDrag, 0.f, 1.f));
    updateMass(b);
    activation(b);
    if (b.inWorld) {
      rb.setGravity(b.gravity && !b.kinematic ? world->getGravity() : btVector3(0, 0, 0));
      rb.activate(true);
    }
    b.propsDirty = false;
  }

  void activation(BodyState& b) {
    // Kinematic bodies and vehicles never sleep: they move by request.
    if (b.kinematic || b.vehicle) b.rb->forceActivationState(DISABLE_DEACTIVATION);
    else if (b.rb->getActivationState() == DISABLE_DEACTIVATION) b.rb->forceActivationState(ACTIVE_TAG);
  }

  void updateMass(BodyState& b) {
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic) {
      btCollisionShape* shape = b.rb->getCollisionShape();
      if (shape != b.compound.get() || b.compound->getNumChildShapes() > 0) shape->calculateLocalInertia(b.mass, inertia);
      else inertia = btVector3(1, 1, 1) * (b.mass / 6.f);
    }
    b.rb->setMassProps(b.mass, inertia);
    // setMassProps marks a massless body static; a kinematic one is not.
    if (b.kinematic) b.rb->setCollisionFlags(b.rb->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    b.rb->updateInertiaTensor();
  }

  // A body of one collider centred on its centre of mass takes that shape
  // itself; others take a compound of them all.
  void rebuildShape(BodyState& b) {
    btCollisionShape* want = b.compound.get();
    if (b.solids.size() == 1 && b.solids[0]->btShape) {
      const btTransform& rel = b.solids[0]->rel;
      if (rel.getOrigin().length2() < 1e-12f && rel.getBasis() == btMatrix3x3::getIdentity())
        want = b.solids[0]->btShape.get();
    }
    btCompoundShape& cs = *b.compound;
    while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
    if (want == b.compound.get())
      for (ColliderState* c : b.solids)
        if (c->btShape) cs.addChildShape(c->rel, c->btShape.get());
    cs.recalculateLocalAabb();
    btCollisionShape* had = b.rb->getCollisionShape();
    if (had != want) {
      // Contact work Bullet keeps for its pairs depends on the kind of
      // shape: a body changing kind leaves and comes back.
      if (b.inWorld && had->getShapeType() != want->getShapeType()) {
        removals.push_back(b.rb.get());
        readd.push_back(&b);
        b.inWorld = false;
      }
      b.rb->setCollisionShape(want);
    }
    updateMass(b);
    if (b.inWorld) {
      world->updateSingleAabb(b.rb.get());
      b.rb->activate(true);  // a sleeping body must feel its new shape
    }
    b.shapeDirty = false;
    touch(b);
  }

  void createBody(BodyState& b) {
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    btRigidBody::btRigidBodyConstructionInfo ci(1.f, nullptr, b.compound.get());
    ci.m_friction = kFriction;
    b.rb = std::make_unique<btRigidBody>(ci);
    b.rb->setUserPointer(&b);
    b.com = b.body->centerOfMass();
    btTransform pose = bodyPose(b);
    b.rb->setWorldTransform(pose);
    b.rb->setInterpolationWorldTransform(pose);
    bodyWatches[b.slot].record(b.node, nullptr);
    applyProps(b);
  }

  void addBodyToWorld(BodyState& b) {
    int group = b.kinematic ? kKinematic : kDynamic;
    world->addRigidBody(b.rb.get(), group, maskOf(group));
    b.inWorld = true;
    // Bullet sets world gravity on adding; bodies without gravity keep none.
    b.rb->setGravity(b.gravity ? world->getGravity() : btVector3(0, 0, 0));
    activation(b);
    b.rb->activate(true);
    RigidBody& r = *b.body;
    if (r.hasPendingVelocity_) b.rb->setLinearVelocity(toBt(r.pendingVelocity_));
    if (r.hasPendingAngular_) b.rb->setAngularVelocity(toBt(r.pendingAngular_));
    r.hasPendingVelocity_ = r.hasPendingAngular_ = false;
  }

  // Takes objects out of Bullet's world: pairs first, in one pass.
  void flushRemovals() {
    if (removals.empty()) return;
    std::vector<btBroadphaseProxy*> leaving;
    leaving.reserve(removals.size());
    for (btCollisionObject* o : removals)
      if (o->getBroadphaseHandle()) leaving.push_back(o->getBroadphaseHandle());
    std::sort(leaving.begin(), leaving.end());
    auto gone = [&](btBroadphaseProxy* p) { return std::binary_search(leaving.begin(), leaving.end(), p); };
    auto& pairs = pairCache.getOverlappingPairArray();
    for (int i = pairs.size() - 1; i >= 0; --i) {
      if (i >= pairs.size()) continue;
      btBroadphasePair& p = pairs[i];
      if (gone(p.m_pProxy0) || gone(p.m_pProxy1)) pairCache.removeOverlappingPair(p.m_pProxy0, p.m_pProxy1, &dispatcher);
    }
    pairCache.pairsAlreadyRemoved = true;
    for (btCollisionObject* o : removals) world->removeCollisionObject(o);
    pairCache.pairsAlreadyRemoved = false;
    removals.clear();
  }

  void buildVehicle(BodyState& b) {
    b.wheelsDirty = false;
    if (b.wheels.empty() || !b.rb || b.kinematic) {
      for (WheelState* w : b.wheels) w->index = -1;
      return;
    }
    b.raycaster = std::make_unique<WheelRaycaster>(*world, b);
    btRaycastVehicle::btVehicleTuning tuning;
    b.vehicle = std::make_unique<btRaycastVehicle>(tuning, b.rb.get(), b.raycaster.get());
    b.vehicle->setCoordinateSystem(0, 1, 2);
    btTransform inv = bodyPose(b).inverse();
    for (WheelState* w : b.wheels) {
      WheelCollider& wc = *w->wheel;
      w->radius = wc.radius;
      w->suspension = std::max(wc.suspensionDistance, 0.01f);
      w->spring = wc.suspensionSpring;
      w->damper = wc.suspensionDamper;
      w->friction = wc.friction;
      w->connection = inv * toBt(wc.node().transform().position());
      btRaycastVehicle::btVehicleTuning t;
      t.m_suspensionStiffness = w->spring;
      t.m_suspensionCompression = w->damper;
      t.m_suspensionDamping = w->damper;
      t.m_maxSuspensionTravelCm = w->suspension * 100.f;
      t.m_frictionSlip = w->friction;
      // The springs work per kilogram of body: a heavy truck needs no cap.
      t.m_maxSuspensionForce = 1e12f;
      bool front = w->connection.z() > 0;
      btWheelInfo& info = b.vehicle->addWheel(w->connection, btVector3(0, -1, 0), btVector3(-1, 0, 0), w->suspension,
                                              w->radius, t, front);
      info.m_rollInfluence = 0.1f;
      w->index = b.vehicle->getNumWheels() - 1;
    }
    world->addAction(b.vehicle.get());
    vehicles.push_back(&b);
    activation(b);
  }

  void dropVehicle(BodyState& b) {
    if (!b.vehicle) return;
    world->removeAction(b.vehicle.get());
    eraseValue(vehicles, &b);
    b.vehicle.reset();
    b.raycaster.reset();
    for (WheelState* w : b.wheels) w->index = -1;
    if (b.rb && !b.dead) activation(b);
  }

  static BodyState* jointTarget(const Joint& j) {
    RigidBody* t = j.connectedBody.get();
    return t && t->state_ && !t->state_->dead ? t->state_ : nullptr;
  }

  void dropJoint(JointState& js) {
    if (!js.constraint) return;
    world->removeConstraint(js.constraint.get());
    js.constraint.reset();
    if (js.a && js.b) {
      eraseValue(js.a->linked, js.b);
      eraseValue(js.b->linked, js.a);
    }
    js.a = js.b = nullptr;
  }

  void buildJoint(JointState& js) {
    Joint& j = *js.joint;
    BodyState* a = resolveOwner(j.node());
    BodyState* b = jointTarget(j);
    if (!a || !b || a == b || !a->inWorld || !b->inWorld) return;
    // The anchor is held where both bodies are now.
    btVector3 anchorWorld = toBt(j.node().transform().transformPoint(j.anchor));
    btTransform frameWorld(toBt(j.node().transform().rotation()), anchorWorld);
    btTransform frameA = a->rb->getWorldTransform().inverse() * frameWorld;
    btTransform frameB = b->rb->getWorldTransform().inverse() * frameWorld;
    // Yaw first: a towed trailer turns freely about its vertical axis.
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->rb, *b->rb, frameA, frameB, RO_YXZ);
    c->setLinearLowerLimit(btVector3(0, 0, 0));
    c->setLinearUpperLimit(btVector3(0, 0, 0));
    btVector3 lo, hi;
    for (int i = 0; i < 3; ++i) {
      float lim = j.angularLimit[i];
      if (lim < 0) {
        // The middle axis of the rotation order cannot turn past 90 degrees.
        if (i == 0) {
          lo[i] = -85.f * kDeg2Rad;
          hi[i] = 85.f * kDeg2Rad;
        } else {
          lo[i] = 1.f;
          hi[i] = -1.f;
        }
      } else {
        float r = std::min(lim, i == 0 ? 85.f : 180.f) * kDeg2Rad;
        lo[i] = -r;
        hi[i] = r;
      }
    }
    c->setAngularLowerLimit(lo);
    c->setAngularUpperLimit(hi);
    world->addConstraint(c.get(), true);
    js.constraint = std::move(c);
    js.a = a;
    js.b = b;
    js.anchor = j.anchor;
    js.limit = j.angularLimit;
    a->linked.push_back(b);
    b->linked.push_back(a);
    a->rb->activate(true);
    b->rb->activate(true);
  }

  // ---- a step --------------------------------------------------------------

  void bodyChanged(RigidBody& r) {
    if (r.state_) markBody(*r.state_);
  }
  void colliderChanged(Collider& c) {
    if (!c.state_) return;
    c.state_->fieldsDirty = true;
    markCollider(*c.state_);
  }

  void markBody(BodyState& b) {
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

  // Brings Bullet in line with the components: fields written, nodes moved
  // or re-parented by hand, things that joined or left. Only placements are
  // looked at every step (settings written through setters say so); only
  // what changed is worked on.
  void syncIn() {
    const size_t nb = bodies.size();
    for (size_t i = 0; i < nb; ++i) {
      // The loop waits on memory, not on work: fetch ahead.
      if (i + 16 < nb) __builtin_prefetch(bodyWatches[i + 16].firstLink());
      if (!bodyWatches[i].changed()) continue;
      BodyState* b = bodies[i].get();
      b->movedByHand = b->rb != nullptr;
      markBody(*b);
    }
    for (BodyState* b : dirtyBodies) {
      // Moved by hand: the scale of what it carries may have changed too.
      if (b->movedByHand)
        for (auto* list : {&b->solids, &b->triggers})
          for (ColliderState* c : *list)
            if (c->node->transform().lossyScale() != c->scale) {
              c->placeDirty = true;
              markCollider(*c);
            }
    }
    // Bodies whose settings were written.
    for (size_t i = 0; i < dirtyBodies.size(); ++i) {
      BodyState* b = dirtyBodies[i];
      RigidBody& r = *b->body;
      if (b->dead || !b->rb) continue;
      if (r.isKinematic() != b->kinematic) {
        b->propsDirty = true;
        if (b->inWorld) b->replace = true;
        b->wheelsDirty = true;
      } else if ((std::max(r.mass(), kMinMass) != b->mass && !b->kinematic) || r.useGravity() != b->gravity ||
                 r.drag() != b->drag || r.angularDrag() != b->angularDrag) {
        b->propsDirty = true;
      }
      if (r.centerOfMass() != b->com) {
        b->com = r.centerOfMass();
        b->movedByHand = true;  // placed again below
        for (ColliderState* c : b->solids) {
          c->placeDirty = true;
          markCollider(*c);
        }
        for (ColliderState* c : b->triggers) {
          c->placeDirty = true;
          markCollider(*c);
        }
        b->wheelsDirty = true;
      }
    }

    // Colliders: moved or re-parented nodes.
    const size_t nc = colliders.size();
    for (size_t i = 0; i < nc; ++i) {
      if (i + 16 < nc) __builtin_prefetch(colliderWatches[i + 16].firstLink());
      if (!colliderWatches[i].changed()) continue;
      ColliderState* c = colliders[i].get();
      BodyState* owner = resolveOwner(*c->node);
      if (owner != c->owner) rehome(*c, owner);
      c->placeDirty = true;
      markCollider(*c);
    }
    // Colliders whose settings were written: a flipped trigger flag makes
    // another collider of it.
    flipped.clear();
    for (ColliderState* c : dirtyColliders) {
      if (c->dead || !c->fieldsDirty) continue;
      c->fieldsDirty = false;
      if (c->collider->isTrigger() != c->trigger) flipped.push_back(c->collider);
      else c->placeDirty = true;
    }
    for (Collider* col : flipped) {
      removeCollider(*col);
      addCollider(*col);
    }

    // Wheels: moved, re-parented or changed.
    for (auto& w : wheelStore) {
      WheelCollider& wc = *w->wheel;
      if (w->watch.changed()) {
        rehomeWheel(*w, resolveOwner(wc.node()));
        w->watch.record(&wc.node(), w->owner ? w->owner->node : nullptr);
        if (w->owner) {
          w->owner->wheelsDirty = true;
          markBody(*w->owner);
        }
      } else if (w->owner && w->index >= 0 &&
                 (wc.radius != w->radius || std::max(wc.suspensionDistance, 0.01f) != w->suspension ||
                  wc.suspensionSpring != w->spring || wc.suspensionDamper != w->damper || wc.friction != w->friction)) {
        w->owner->wheelsDirty = true;
        markBody(*w->owner);
      }
    }

    // Joints that must go: an end left, changed, or is being rebuilt.
    for (auto& js : jointStore) {
      if (!js->constraint) continue;
      Joint& j = *js->joint;
      BodyState* a = resolveOwner(j.node());
      BodyState* b = jointTarget(j);
      if (a != js->a || b != js->b || a->replace || b->replace || j.anchor != js->anchor || j.angularLimit != js->limit)
        dropJoint(*js);
    }
    for (auto& js : deadJoints) dropJoint(*js);
    for (auto& b : deadBodies) dropVehicle(*b);
    std::erase_if(dirtyBodies, [](BodyState* b) { return b->dead; });
    std::erase_if(dirtyColliders, [](ColliderState* c) { return c->dead; });
    for (BodyState* b : dirtyBodies)
      if (b->wheelsDirty || b->replace) dropVehicle(*b);

    // Colliders: shapes and places.
    for (ColliderState* c : dirtyColliders)
      if (c->placeDirty && (!c->owner || c->owner->rb)) {
        Placed changed = place(*c);
        if (c->owner && !c->trigger && changed != Placed::Same) {
          c->owner->shapeDirty = true;
          markBody(*c->owner);
        }
        if (c->object && changed == Placed::Reshaped) {
          c->object->setCollisionShape(c->btShape.get());
          // Cached contact work was for the old shape.
          if (c->inWorld && !c->trigger) pairCache.cleanProxyFromPairs(c->object->getBroadphaseHandle(), &dispatcher);
        }
        if (c->object && changed != Placed::Same) moveObject(*c);
      }

    // Bodies: new ones, changed fields, changed shapes.
    for (BodyState* b : dirtyBodies) {
      if (!b->rb) {
        createBody(*b);
        for (ColliderState* c : b->solids) place(*c);
        for (ColliderState* c : b->triggers) place(*c);
        b->shapeDirty = true;
      }
      if (b->replace) {
        removals.push_back(b->rb.get());
        readd.push_back(b);
        b->inWorld = false;
      }
      if (b->propsDirty) applyProps(*b);
      if (b->shapeDirty) rebuildShape(*b);
    }
    flushRemovals();
    for (BodyState* b : readd) {
      b->replace = false;
      if (!b->inWorld) addBodyToWorld(*b);
    }
    readd.clear();
    deadBodies.clear();
    deadColliders.clear();
    deadWheels.clear();
    deadJoints.clear();
    retiredObjects.clear();
    retiredShapes.clear();

    for (BodyState* b : dirtyBodies)
      if (!b->inWorld) addBodyToWorld(*b);
    for (ColliderState* c : dirtyColliders)
      if (c->objectDirty && !c->placeDirty) buildObject(*c);
    for (BodyState* b : dirtyBodies)
      if (b->wheelsDirty || (!b->vehicle && !b->wheels.empty() && !b->kinematic)) {
        dropVehicle(*b);
        buildVehicle(*b);
      }
    for (auto& js : jointStore)
      if (!js->constraint && js->joint->connectedBody) buildJoint(*js);

    for (BodyState* b : dirtyBodies) {
      // Moved by hand since the last step.
      if (b->movedByHand) {
        btTransform pose = bodyPose(*b);
        btRigidBody& rb = *b->rb;
        rb.setWorldTransform(pose);
        if (!(b->kinematic && b->moveSmooth && placementKey(b->node) == b->moveKey)) {
          // A teleport: nothing is pushed along the way.
          rb.setInterpolationWorldTransform(pose);
          if (b->kinematic) {
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
          }
        }
        rb.activate(true);
        world->updateSingleAabb(&rb);
        bodyWatches[b->slot].record(b->node, nullptr);
        b->movedByHand = false;
        b->moveSmooth = false;
        touch(*b);
        for (ColliderState* t : b->triggers) moveObject(*t);
      }
      RigidBody& r = *b->body;
      if (r.pendingForce_ != Vec3(0.f) || r.pendingImpulse_ != Vec3(0.f)) {
        if (!b->kinematic) {
          b->rb->applyCentralForce(toBt(r.pendingForce_));
          b->rb->applyCentralImpulse(toBt(r.pendingImpulse_));
          b->rb->activate(true);
        }
        r.pendingForce_ = r.pendingImpulse_ = Vec3(0.f);
      }
      b->queued = false;
    }
    for (ColliderState* c : dirtyColliders) c->queued = false;
    dirtyBodies.clear();
    dirtyColliders.clear();
  }

  // The wheels of a body in joining order.
  const std::vector<WheelCollider*>& wheelsOf(const BodyState* b) {
    wheelScratch.clear();
    if (b)
      for (WheelState* w : b->wheels) wheelScratch.push_back(w->wheel);
    return wheelScratch;
  }

  void controlVehicles(float dt) {
    for (size_t i = 0; i < trailers.size(); ++i) {
      BodyState* b = resolveOwner(trailers[i]->node());
      trailers[i]->control(b ? b->body : nullptr, wheelsOf(b));
    }
    for (size_t i = 0; i < rigs.size(); ++i) {
      BodyState* b = resolveOwner(rigs[i]->node());
      rigs[i]->control(dt, b ? b->body : nullptr, wheelsOf(b));
    }
    for (BodyState* b : vehicles)
      for (WheelState* w : b->wheels) {
        if (w->index < 0) continue;
        WheelCollider& wc = *w->wheel;
        b->vehicle->applyEngineForce(wc.motorForce, w->index);
        // Bullet brakes with an impulse per step.
        b->vehicle->setBrake(std::max(wc.brakeForce, 0.f) * dt, w->index);
        b->vehicle->setSteeringValue(wc.steerAngle * kDeg2Rad, w->index);
      }
  }

  // Dynamic bodies write their nodes; what rides on them follows.
  void syncOut(float dt) {
    moved.clear();
    bool nested = false;
    for (auto& b : bodies) {
      if (b->kinematic || !b->rb->isActive()) continue;
      int depth = 0;
      for (const SceneNode* p = b->node->parent(); p; p = p->parent()) ++depth;
      nested = nested || (!moved.empty() && depth != moved.front().first);
      moved.emplace_back(depth, b.get());
    }
    // Parents first, so a child body's place is not undone by its parent's.
    if (nested) std::stable_sort(moved.begin(), moved.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& [depth, b] : moved) {
      btTransform t = b->rb->getWorldTransform() * btTransform(btQuaternion::getIdentity(), toBt(-b->com));
      Vec3 p = fromBt(t.getOrigin());
      Quat q = fromBt(t.getRotation());
      Transform& tr = b->body->node().transform();
      // One walk up the parents for both, rather than one each.
      if (const SceneNode* parent = b->node->parent()) {
        const Transform& pt = parent->transform();
        Quat inv = glm::inverse(pt.rotation());
        Vec3 s = pt.lossyScale(), local = inv * (p - pt.position());
        tr.setLocalPosition({s.x != 0 ? local.x / s.x : 0.f, s.y != 0 ? local.y / s.y : 0.f, s.z != 0 ? local.z / s.z : 0.f});
        tr.setLocalRotation(inv * q);
      } else {
        tr.setLocalPosition(p);
        tr.setLocalRotation(q);
      }
    }
    bool watched = !triggers.empty();
    for (auto& [depth, b] : moved) {
      bodyWatches[b->slot].record(b->node, nullptr);
      touch(*b);
      for (ColliderState* t : b->triggers) moveObject(*t);
      // Fresh bounds now, so new trigger neighbours are found this step.
      if (watched) {
        btVector3 lo, hi;
        b->rb->getCollisionShape()->getAabb(b->rb->getWorldTransform(), lo, hi);
        broadphase.setAabb(b->rb->getBroadphaseHandle(), lo, hi, &dispatcher);
      }
    }
    for (BodyState* b : vehicles) {
      const btTransform& chassis = b->rb->getWorldTransform();
      Quat turn = fromBt(chassis.getRotation());
      for (WheelState* w : b->wheels) {
        if (w->index < 0) continue;
        const btWheelInfo& info = b->vehicle->getWheelInfo(w->index);
        WheelCollider& wc = *w->wheel;
        wc.grounded_ = info.m_raycastInfo.m_isInContact;
        wc.rpm_ = dt > 0 ? std::fabs(info.m_deltaRotation) / dt * 60.f / (2.f * 3.14159265f) : 0.f;
        // Where the step left the hub, on the body as it is now.
        btVector3 hub = info.m_chassisConnectionPointCS + info.m_wheelDirectionCS * info.m_raycastInfo.m_suspensionLength;
        wc.wheelPosition_ = fromBt(chassis * hub);
        wc.bodyRotation_ = turn;
        wc.steer_ = info.m_steering;
        wc.spin_ = info.m_rotation;
      }
    }
    for (size_t i = 0; i < rigs.size(); ++i) rigs[i]->placeWheelModels();
  }

  ShapeGeom worldGeom(const ColliderState& c) const {
    ShapeGeom g = c.shape;
    btTransform t = c.object ? c.object->getWorldTransform() : worldTransform(c);
    g.center = fromBt(t.getOrigin());
    g.rotation = fromBt(t.getRotation());
    return g;
  }

  // Whether a trigger and a collider touch: the collider's bounding sphere
  // settles most pairs (well inside or well away); the rest are tested
  // shape against shape.
  bool touches(const ColliderState& t, const ColliderState& c) const {
    btTransform tt = t.object->getWorldTransform();
    btTransform ct = c.object ? c.object->getWorldTransform() : worldTransform(c);
    float r = c.bound;
    if (t.shape.kind == ShapeGeom::Box) {
      btVector3 local = tt.invXform(ct.getOrigin());
      const Vec3& h = t.shape.half;
      bool inside = true;
      float gap2 = 0;
      for (int k = 0; k < 3; ++k) {
        float a = std::fabs(local[k]);
        inside = inside && a + r <= h[k];
        if (a > h[k]) gap2 += (a - h[k]) * (a - h[k]);
      }
      if (inside) return true;
      if (gap2 > r * r) return false;
      if (c.shape.kind == ShapeGeom::Box) {
        // A box resting on the trigger's floor: its true extent along the
        // trigger's axes settles it, short of the full test.
        btMatrix3x3 rot = tt.getBasis().transposeTimes(ct.getBasis());
        bool contained = true;
        for (int k = 0; k < 3; ++k) {
          float e = std::fabs(rot[k][0]) * c.shape.half.x + std::fabs(rot[k][1]) * c.shape.half.y +
                    std::fabs(rot[k][2]) * c.shape.half.z;
          float a = std::fabs(local[k]);
          if (a > e + h[k]) return false;
          contained = contained && a + e <= h[k];
        }
        if (contained) return true;
      }
    } else {
      float d = (ct.getOrigin() - tt.getOrigin()).length();
      if (d + r <= t.shape.radius) return true;
      if (d - r > t.shape.radius) return false;
    }
    return overlaps(worldGeom(t), worldGeom(c));
  }

  static bool built(const ColliderState& c) {
    if (c.trigger || !c.owner) return c.object && c.inWorld;
    return c.owner->rb && c.owner->inWorld && c.btShape;
  }

  // Decides one trigger/collider pair: enter, exit or nothing.
  // Decides one trigger/collider pair: enter, exit or nothing. Colliders
  // being destroyed are left to the dispatch, which tells nobody of them.
  void testPair(ColliderState* t, ColliderState* c, Partner* via = nullptr) {
    if (t == c) return;
    bool single = via && (via->state->kind != PhysObject::BodyKind || static_cast<BodyState*>(via->state)->soleSolid);
    Contact* k = single && via->contact && via->contact->other == c ? via->contact : nullptr;
    if (!k) {
      auto it = contactIndex.find(contactKey(t, c));
      if (it != contactIndex.end()) k = it->second;
    }
    bool eligible = (t->owner || c->owner) && t->owner != c->owner;
    bool hit = eligible && built(*t) && built(*c) && touches(*t, *c);
    if (hit && !k) {
      if (freeContacts.empty()) {
        k = &contactPool.emplace_back();
      } else {
        k = freeContacts.back();
        freeContacts.pop_back();
        *k = Contact{};
      }
      k->trigger = t;
      k->other = c;
      k->triggerCollider = t->collider;
      k->otherCollider = c->collider;
      k->atTrigger = static_cast<uint32_t>(t->contacts.size());
      t->contacts.push_back(k);
      k->atOther = static_cast<uint32_t>(c->contacts.size());
      c->contacts.push_back(k);
      contactIndex[contactKey(t, c)] = k;
      contacts.push_back(k);
      enters.push_back(k);
    } else if (!hit && k) {
      exits.push_back({t, c});
      killContact(k);
      return;
    }
    if (k && single && !k->via && !via->contact) {
      via->contact = k;
      k->via = via;
    }
  }

  void findOverlaps() {
    for (size_t i = 0; i < recheck.size(); ++i)
      if (!recheck[i]->dead) testPair(recheck[i]->trigger, recheck[i]->other);
    recheck.clear();
    if (deadContacts > 0) {
      deadContacts = 0;
      std::erase_if(contacts, [this](Contact* k) {
        if (!k->dead) return false;
        freeContacts.push_back(k);
        return true;
      });
    }
    const size_t n = retest.size();
    for (size_t i = 0; i < n; ++i) {
      // Each pair leads through a few scattered records: fetch ahead.
      if (i + 12 < n) __builtin_prefetch(retest[i + 12]);
      if (i + 8 < n) __builtin_prefetch(retest[i + 8]->state);
      if (i + 4 < n && retest[i + 4]->state->kind == PhysObject::BodyKind) {
        auto* b = static_cast<BodyState*>(retest[i + 4]->state);
        __builtin_prefetch(b->soleSolid);
        __builtin_prefetch(b->rb.get());
      }
      Partner* pa = retest[i];
      pa->queued = false;
      if (pa->dead) continue;
      ColliderState* t = pa->trigger;
      PhysObject* o = pa->state;
      if (o->dead || !built(*t) || (pa->seenTrigger == t->stamp && pa->seenObject == o->stamp)) continue;
      pa->seenTrigger = t->stamp;
      pa->seenObject = o->stamp;
      forCandidates(o, [&](ColliderState* c) { testPair(t, c, pa); });
    }
    retest.clear();
    deadPartners.clear();
  }

  // ---- telling scripts -----------------------------------------------------

  // The scene's scripts by node. Only the list of scripts is fingerprinted:
  // a script's node never changes, and a new script that took a gone one's
  // place in memory is caught when it is called (tell checks its node).
  void refreshListeners() {
    uint64_t h = 1469598103934665603ull;
    const auto& scripts = scene.scripts();
    for (GameScript* s : scripts) h = (h ^ reinterpret_cast<uintptr_t>(s)) * 1099511628211ull;
    h ^= scripts.size();
    if (h == rosterHash) return;
    rosterHash = h;
    ++listenerEpoch;
    listenerScratch.clear();
    for (GameScript* s : scripts)
      if (s) listenerScratch.emplace_back(&s->node(), s);
    std::stable_sort(listenerScratch.begin(), listenerScratch.end(),
                     [](auto& a, auto& b) { return std::less<const SceneNode*>()(a.first, b.first); });
    listenerNodes.clear();
    listenerScripts.clear();
    for (auto& [n, s] : listenerScratch) {
      listenerNodes.push_back(n);
      listenerScripts.push_back(s);
    }
  }

  void rangeOf(const SceneNode* n, uint32_t& from, uint32_t& count) const {
    auto lo = std::lower_bound(listenerNodes.begin(), listenerNodes.end(), n, std::less<const SceneNode*>());
    auto hi = std::upper_bound(lo, listenerNodes.end(), n, std::less<const SceneNode*>());
    from = static_cast<uint32_t>(lo - listenerNodes.begin());
    count = static_cast<uint32_t>(hi - lo);
  }

  void ensureListeners(ColliderState& c) {
    if (c.listenerEpoch == listenerEpoch) return;
    c.listenerEpoch = listenerEpoch;
    const SceneNode* n = &c.collider->node();
    rangeOf(n, c.selfFrom, c.selfCount);
    const SceneNode* bn = c.owner ? &c.owner->body->node() : nullptr;
    if (bn && bn != n) rangeOf(bn, c.bodyFrom, c.bodyCount);
    else c.bodyCount = 0;
  }

  static bool live(const ColliderState& c) { return !c.dead && !c.collider->destroyPending(); }

  void tell(Call call, ColliderState& self, ColliderState& other) {
    ensureListeners(self);
    if (self.selfCount == 0 && self.bodyCount == 0) return;
    auto run = [&](uint32_t from, uint32_t count) {
      for (uint32_t i = from; i < from + count; ++i) {
        if (!live(self) || !live(other)) return;
        GameScript* s = listenerScripts[i];
        if (&s->node() != listenerNodes[i]) {
          rosterHash = 0;  // built from a script since gone: rebuild next time
          continue;
        }
        if (!s->isActiveAndEnabled() || s->destroyPending()) continue;
        Collider& o = *other.collider;
        switch (call) {
          case Call::Enter: s->onTriggerEnter(o); break;
          case Call::Stay: s->onTriggerStay(o); break;
          case Call::Exit: s->onTriggerExit(o); break;
        }
      }
    };
    // The table may be rebuilt by nothing during a dispatch: ranges hold.
    uint32_t bf = self.bodyFrom, bc = self.bodyCount;
    run(self.selfFrom, self.selfCount);
    run(bf, bc);
  }

  void dispatch() {
    if (enters.empty() && exits.empty() && contacts.empty()) return;
    refreshListeners();
    if (listenerScripts.empty()) {
      enters.clear();
      exits.clear();
      return;
    }
    for (size_t i = 0; i < exits.size(); ++i) {
      Exit e = exits[i];
      if (live(*e.trigger) && live(*e.other)) {
        tell(Call::Exit, *e.trigger, *e.other);
        tell(Call::Exit, *e.other, *e.trigger);
      }
    }
    for (size_t i = 0; i < enters.size(); ++i) {
      Contact* k = enters[i];
      if (k->dead) continue;
      tell(Call::Enter, *k->trigger, *k->other);
      if (!k->dead) tell(Call::Enter, *k->other, *k->trigger);
    }
    size_t n = contacts.size();
    for (size_t i = 0; i < n; ++i) {
      Contact* k = contacts[i];
      if (k->dead) continue;
      if (k->listenerEpoch != listenerEpoch) {
        ensureListeners(*k->trigger);
        ensureListeners(*k->other);
        k->triggerHears = k->trigger->selfCount + k->trigger->bodyCount > 0;
        k->otherHears = k->other->selfCount + k->other->bodyCount > 0;
        k->listenerEpoch = listenerEpoch;
      }
      // Overlaps nobody listens to cost no more than this.
      if (!k->triggerHears && !k->otherHears) continue;
      if (k->triggerHears) tell(Call::Stay, *k->trigger, *k->other);
      if (!k->dead && k->otherHears) tell(Call::Stay, *k->other, *k->trigger);
    }
    enters.clear();
    exits.clear();
  }

  void step(float dt) {
    syncIn();
    controlVehicles(dt);
    if (!timing) {
      world->stepSimulation(dt, 0);
      syncOut(dt);
      findOverlaps();
      dispatch();
      return;
    }
    auto t0 = Clock::now();
    world->stepSimulation(dt, 0);
    auto t1 = Clock::now();
    syncOut(dt);
    auto t2 = Clock::now();
    findOverlaps();
    auto t3 = Clock::now();
    dispatch();
    auto t4 = Clock::now();
    simSeconds = std::chrono::duration<double>(t1 - t0).count();
    triggerSeconds = std::chrono::duration<double>(t3 - t2).count();
    dispatchSeconds = std::chrono::duration<double>(t4 - t3).count();
  }
};

// ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>(*this, scene)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::fixedStep(float dt) { impl_->step(dt); }

Vec3 PhysicsWorld::gravity() const { return fromBt(impl_->world->getGravity()); }

void PhysicsWorld::setGravity(Vec3 g) {
  impl_->world->setGravity(toBt(g));
  for (auto& b : impl_->bodies)
    if (b->rb && b->gravity && !b->kinematic) {
      b->rb->setGravity(toBt(g));
      b->rb->activate(true);
    }
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::triggerContactCount() const { return impl_->contactIndex.size(); }
void PhysicsWorld::setTiming(bool on) { impl_->timing = on; }
double PhysicsWorld::lastSimulationSeconds() const { return impl_->simSeconds; }
double PhysicsWorld::lastTriggerSeconds() const { return impl_->triggerSeconds; }
double PhysicsWorld::lastDispatchSeconds() const { return impl_->dispatchSeconds; }
btDiscreteDynamicsWorld& PhysicsWorld::bulletWorld() { return *impl_->world; }

void PhysicsWorld::addBody(RigidBody& b) { impl_->addBody(b); }
void PhysicsWorld::removeBody(RigidBody& b) { impl_->removeBody(b); }
void PhysicsWorld::addCollider(Collider& c) { impl_->addCollider(c); }
void PhysicsWorld::removeCollider(Collider& c) { impl_->removeCollider(c); }
void PhysicsWorld::addWheel(WheelCollider& w) { impl_->addWheel(w); }
void PhysicsWorld::removeWheel(WheelCollider& w) { impl_->removeWheel(w); }
void PhysicsWorld::addJoint(Joint& j) { impl_->addJoint(j); }
void PhysicsWorld::removeJoint(Joint& j) { impl_->removeJoint(j); }

void PhysicsWorld::bodyChanged(RigidBody& b) { impl_->bodyChanged(b); }
void PhysicsWorld::colliderChanged(Collider& c) { impl_->colliderChanged(c); }

void PhysicsWorld::addRig(VehicleRig& r) {
  if (std::find(impl_->rigs.begin(), impl_->rigs.end(), &r) == impl_->rigs.end()) impl_->rigs.push_back(&r);
}
void PhysicsWorld::removeRig(VehicleRig& r) { eraseValue(impl_->rigs, &r); }
void PhysicsWorld::addTrailer(TrailerBehaviour& t) {
  if (std::find(impl_->trailers.begin(), impl_->trailers.end(), &t) == impl_->trailers.end())
    impl_->trailers.push_back(&t);
}
void PhysicsWorld::removeTrailer(TrailerBehaviour& t) { eraseValue(impl_->trailers, &t); }

}  // namespace truck
