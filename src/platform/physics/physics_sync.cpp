// A step's syncing: what scripts changed goes into Bullet before it, and
// the dynamic bodies' placements come back to their nodes after it.
#include "platform/physics/physics_world_impl.h"

#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle_rig.h"
#include "platform/physics/wheel_collider.h"

#include <LinearMath/btThreads.h>
#include <atomic>
#include <thread>

namespace truck {

using namespace physics_detail;

// Brings Bullet in line with the components: fields written, nodes moved
// or re-parented by hand, things that joined or left. Only placements are
// looked at every step (settings written through setters say so); only
// what changed is worked on.
void PhysicsWorld::Impl::syncIn() {
  // Nothing in the scene was placed since the last step left every watch
  // as it found it: no watch can have changed.
  bool look = !(watchesClean && ownWritesOnly && placementWrites() == writesLeft);
  bool found = false;
  const size_t nb = look ? bodies.size() : 0;
  for (size_t i = 0; i < nb; ++i) {
    // The loop waits on memory, not on work: fetch ahead.
    if (i + 16 < nb) __builtin_prefetch(bodyWatches[i + 16].firstLink());
    if (!bodyWatches[i].changed()) continue;
    BodyState* b = bodies[i].get();
    b->movedByHand = b->rb != nullptr;
    markBody(*b);
    found = true;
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
  const size_t nc = look ? colliders.size() : 0;
  for (size_t i = 0; i < nc; ++i) {
    if (i + 16 < nc) __builtin_prefetch(colliderWatches[i + 16].firstLink());
    if (!colliderWatches[i].changed()) continue;
    ColliderState* c = colliders[i].get();
    BodyState* owner = resolveOwner(*c->node);
    if (owner != c->owner) rehome(*c, owner);
    c->placeDirty = true;
    markCollider(*c);
    found = true;
  }
  if (look) watchesClean = !found;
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
      watchBody(*b);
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
  writesIn = placementWrites();
}

namespace {

// Two jobs for the physics threads: the calling thread takes the first and
// a worker the second, whichever number each is handed; a thread that
// finds its own taken runs the other, so each runs once.
template <class A, class B>
struct SideBySide final : btIParallelForBody {
  SideBySide(A& a, B& b) : first(a), second(b) {}
  void forLoop(int from, int to) const override {
    for (int j = from; j < to; ++j) {
      if (std::this_thread::get_id() == caller) runOnce(tookFirst, first) || runOnce(tookSecond, second);
      else runOnce(tookSecond, second) || runOnce(tookFirst, first);
    }
  }
  template <class F>
  static bool runOnce(std::atomic<bool>& taken, F& f) {
    if (taken.exchange(true)) return false;
    f();
    return true;
  }
  A& first;
  B& second;
  const std::thread::id caller = std::this_thread::get_id();
  mutable std::atomic<bool> tookFirst{false}, tookSecond{false};
};

// Handing half the work to a worker pays from a few hundred moved bodies:
// at 100 it costs more than it saves, at 250 as much.
constexpr size_t kSideBySideFrom = 256;

}  // namespace

// After a step: the dynamic bodies write their nodes, what rides on them
// follows, and the triggers they moved in are told and tested. Placing the
// nodes reads Bullet's bodies and writes the scene; the trigger work reads
// Bullet's bodies and writes the broadphase and the trigger records.
// Neither reads what the other writes, so on two threads or more the two
// run side by side, each in its own order as on one.
void PhysicsWorld::Impl::afterStep(float dt) {
  const bool nested = collectMoved();
  auto place = [&] { placeMoved(nested); };
  auto tell = [&] {
    tellMoved();
    const Clock::time_point t0 = timing ? Clock::now() : Clock::time_point{};
    findOverlaps();
    if (timing) triggerSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  };
  btITaskScheduler* pool =
      threads > 1 && sideBySide && moved.size() >= kSideBySideFrom ? physicsScheduler(threads) : nullptr;
  if (pool) {
    // The trigger work stays on this thread, with the broadphase it writes
    // for the next step.
    SideBySide jobs(tell, place);
    pool->parallelFor(0, 2, 1, jobs);
  } else {
    place();
    tell();
  }
  writesLeft = placementWrites();
  writeWheels(dt);
  for (size_t i = 0; i < rigs.size(); ++i) rigs[i]->placeWheelModels();
}

namespace {
// Each pass waits on memory, not on work: fetch ahead. A Bullet body's
// placement takes its first two lines, its activation and bounds the fourth.
const char* rbLine(const BodyState* b, int line) { return reinterpret_cast<const char*>(b->rb.get()) + 64 * line; }
}  // namespace

// The dynamic bodies Bullet moved, parents first; whether any lies below
// another.
bool PhysicsWorld::Impl::collectMoved() {
  moved.clear();
  bool nested = false;
  const size_t nb = anyAwake || woken ? bodies.size() : 0;
  bool awake = false;
  for (size_t i = 0; i < nb; ++i) {
    if (i + 16 < nb) __builtin_prefetch(bodies[i + 16].get());
    if (i + 8 < nb) __builtin_prefetch(rbLine(bodies[i + 8].get(), 3));
    BodyState* b = bodies[i].get();
    bool active = b->rb->isActive();
    awake = awake || active;
    if (b->kinematic || !active) continue;
    nested = nested || (!moved.empty() && b->depth != moved.front().first);
    moved.emplace_back(b->depth, b);
  }
  if (nb == bodies.size()) anyAwake = awake;
  woken = false;
  // Parents first, so a child body's place is not undone by its parent's.
  if (nested) std::stable_sort(moved.begin(), moved.end(), [](auto& x, auto& y) { return x.first < y.first; });
  return nested;
}

// The moved bodies' nodes written, and watched again.
void PhysicsWorld::Impl::placeMoved(bool nested) {
  const size_t nm = moved.size();
  // All at one depth, no body moved here is above another: the parents'
  // placements hold through the pass, so bodies sharing a parent (a yard of
  // loose boxes) walk up to it once between them.
  const SceneNode* parentSeen = nullptr;
  Quat inv = identityQuat();
  Vec3 scale{1.f}, origin{0.f};
  // Bodies on nodes with nothing below them move no placement watched but
  // their own, which they watch again below; so long as nothing else was
  // placed since syncIn.
  bool leaves = !sharedBodyNodes && placementWrites() == writesIn;
  for (size_t i = 0; i < nm; ++i) {
    if (i + 8 < nm) {
      const BodyState* ahead = moved[i + 8].second;
      __builtin_prefetch(rbLine(ahead, 0));
      __builtin_prefetch(rbLine(ahead, 1));
      __builtin_prefetch(&ahead->com);
      __builtin_prefetch(ahead->node);
      __builtin_prefetch(&bodyWatches[ahead->slot]);
    }
    BodyState* b = moved[i].second;
    leaves = leaves && b->node->childCount() == 0;
    btTransform t = b->rb->getWorldTransform() * btTransform(btQuaternion::getIdentity(), toBt(-b->com));
    Vec3 p = fromBt(t.getOrigin());
    Quat q = fromBt(t.getRotation());
    Transform& tr = b->body->node().transform();
    if (const SceneNode* parent = b->node->parent()) {
      if (parent != parentSeen || nested) {
        const Transform& pt = parent->transform();
        inv = glm::inverse(pt.rotation());
        scale = pt.lossyScale();
        origin = pt.position();
        parentSeen = parent;
      }
      Vec3 local = inv * (p - origin);
      tr.setLocalPosition({scale.x != 0 ? local.x / scale.x : 0.f, scale.y != 0 ? local.y / scale.y : 0.f,
                           scale.z != 0 ? local.z / scale.z : 0.f});
      tr.setLocalRotation(inv * q);
    } else {
      tr.setLocalPosition(p);
      tr.setLocalRotation(q);
    }
    // Watched again at once, while its lines are at hand: bodies above it
    // were written first, and no later write reaches its chain, unless two
    // bodies share a node.
    if (!sharedBodyNodes) watchAgain(*b, nested);
  }
  // Two bodies on one node both write it: only after every write.
  if (sharedBodyNodes)
    for (const auto& m : moved) watchAgain(*m.second, nested);
  ownWritesOnly = leaves;
}

// The triggers around each moved body look again, and those riding on it
// follow it.
void PhysicsWorld::Impl::tellMoved() {
  const size_t nm = moved.size();
  const bool watched = !triggers.empty();
  for (size_t i = 0; i < nm; ++i) {
    // The triggers it lies in are reached through its list of them.
    if (i + 12 < nm) {
      const BodyState* ahead = moved[i + 12].second;
      __builtin_prefetch(ahead->watchers.data());
      __builtin_prefetch(&ahead->triggers);
    }
    if (i + 6 < nm) {
      const BodyState* ahead = moved[i + 6].second;
      if (!ahead->watchers.empty()) __builtin_prefetch(ahead->watchers[0]);
      __builtin_prefetch(rbLine(ahead, 3));
    }
    BodyState* b = moved[i].second;
    touch(*b);
    for (ColliderState* t : b->triggers) moveObject(*t);
    // Fresh bounds now, so new trigger neighbours are found this step.
    if (watched) {
      btVector3 lo, hi;
      b->rb->getCollisionShape()->getAabb(b->rb->getWorldTransform(), lo, hi);
      broadphase.setAabb(b->rb->getBroadphaseHandle(), lo, hi, &dispatcher);
    }
  }
}

}  // namespace truck
