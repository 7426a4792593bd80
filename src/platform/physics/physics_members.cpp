// Bodies, colliders, wheels and joints joining and leaving the world, and
// which body each collider and wheel belongs to.
#include "platform/physics/physics_world_impl.h"

#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"

namespace truck {

using namespace physics_detail;

// Bullet may still hold the object until syncIn flushes the removals, so it is parked rather than
// freed. Its raw pointer goes into removals before the move empties c.object, and its user pointer
// leads to the shared retired record, so a lookup in between no longer reaches this collider.
void PhysicsWorld::Impl::retireObject(ColliderState& c) {
  if (!c.object) return;
  c.object->setUserPointer(&retired);
  if (c.inWorld) removals.push_back(c.object.get());
  retiredObjects.push_back(std::move(c.object));
  c.inWorld = false;
  clearPartners(c);
}

// The trigger flag picks the list to search, so it must still hold the value it had on attaching.
// That is why syncIn removes and adds a collider again when its flag flips.
void PhysicsWorld::Impl::detachFromOwner(ColliderState& c) {
  if (!c.owner) return;
  if (c.trigger) eraseValue(c.owner->triggers, &c);
  else {
    eraseValue(c.owner->solids, &c);
    // Worked out afresh: going from two solids to one leaves the other as the sole one, going from
    // one to none gives null.
    c.owner->soleSolid = c.owner->solids.size() == 1 ? c.owner->solids[0] : nullptr;
    c.owner->shapeDirty = true;
    markBody(*c.owner);
  }
  c.owner = nullptr;
  c.ownerNode = nullptr;
}

// Expects a collider that is already detached. It is queued even without a body, since it then
// needs a static or trigger object of its own.
void PhysicsWorld::Impl::attachToOwner(ColliderState& c, BodyState* b) {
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
void PhysicsWorld::Impl::rehome(ColliderState& c, BodyState* to) {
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

void PhysicsWorld::Impl::rehomeWheel(WheelState& w, BodyState* to) {
  if (w.owner == to) return;
  if (w.owner) {
    eraseValue(w.owner->wheels, &w);
    w.owner->wheelsDirty = true;
    markBody(*w.owner);
  }
  w.owner = to;
  // No longer a place in any vehicle; syncIn compares a wheel's settings only while this is 0 or
  // more.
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
void PhysicsWorld::Impl::claimSubtree(BodyState& b) {
  auto walk = [&](auto& rec, const SceneNode& n) -> void {
    // A nested body keeps its whole branch: with a body on a trailer node below a truck's, the
    // truck's walk stops at the trailer. The starting node is let through, being registered
    // itself.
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

void PhysicsWorld::Impl::addBody(RigidBody& r) {
  if (r.state_) return;
  auto s = std::make_unique<BodyState>();
  s->body = &r;
  s->node = &r.node();
  r.state_ = s.get();
  // The slot is the index in both bodies and bodyWatches, so the two must grow together: with
  // three bodies present, the fourth gets slot 3 in each.
  s->slot = static_cast<uint32_t>(bodies.size());
  BodyState& b = *s;
  bodies.push_back(std::move(s));
  bodyWatches.emplace_back();
  if (registeredBody(r.node(), &b)) sharedBodyNodes = true;
  markBody(b);
  claimSubtree(b);
}

void PhysicsWorld::Impl::removeBody(RigidBody& r) {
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
  // Last, as the steps above still use the record. It lives on in deadBodies, since dirtyBodies
  // may still point to it until syncIn filters out the dead.
  deadBodies.push_back(takeSlot(bodies, bodyWatches, s->slot));
}

void PhysicsWorld::Impl::addCollider(Collider& c) {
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
  // Not through rehome: a new collider's owner is already null, so one without a body would return
  // early there and never be queued.
  attachToOwner(*colliders.back(), resolveOwner(c.node()));
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
  ColliderState* s = c.state_;
  if (!s) return;
  c.state_ = nullptr;
  s->dead = true;
  // Leaving sends nothing: its overlaps just end.
  while (!s->contacts.empty()) killContact(s->contacts.back());
  detachFromOwner(*s);
  retireObject(*s);
  if (s->trigger) {
    // The last trigger fills the gap: removing A from A, B, C leaves C, B, with C's slot now 0.
    // When the last one itself leaves, it is only written over itself.
    ColliderState* last = triggers.back();
    triggers[s->triggerSlot] = last;
    last->triggerSlot = s->triggerSlot;
    triggers.pop_back();
  }
  deadColliders.push_back(takeSlot(colliders, colliderWatches, s->slot));
}

void PhysicsWorld::Impl::addWheel(WheelCollider& w) {
  if (w.state_) return;
  auto s = std::make_unique<WheelState>();
  s->wheel = &w;
  w.state_ = s.get();
  rehomeWheel(*s, resolveOwner(w.node()));
  wheelStore.push_back(std::move(s));
}

void PhysicsWorld::Impl::removeWheel(WheelCollider& w) {
  WheelState* s = w.state_;
  if (!s) return;
  w.state_ = nullptr;
  // Run while the record is still whole, as it takes the wheel out of its body's list and marks
  // the vehicle for rebuilding.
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

void PhysicsWorld::Impl::addJoint(Joint& j) {
  if (j.state_) return;
  auto s = std::make_unique<JointState>();
  s->joint = &j;
  j.state_ = s.get();
  // No constraint yet: syncIn builds it once the joint has a connected body.
  jointStore.push_back(std::move(s));
}

void PhysicsWorld::Impl::removeJoint(Joint& j) {
  JointState* s = j.state_;
  if (!s) return;
  j.state_ = nullptr;
  s->dead = true;
  for (auto it = jointStore.begin(); it != jointStore.end(); ++it)
    if (it->get() == s) {
      // The constraint is still in place here; syncIn drops it before it clears deadJoints.
      deadJoints.push_back(std::move(*it));
      jointStore.erase(it);
      break;
    }
}

void PhysicsWorld::Impl::bodyChanged(RigidBody& r) {
  // Only queues the body; syncIn finds what differs by comparing its fields with what Bullet was
  // last given.
  if (r.state_) markBody(*r.state_);
}

void PhysicsWorld::Impl::colliderChanged(Collider& c) {
  if (!c.state_) return;
  c.state_->fieldsDirty = true;
  markCollider(*c.state_);
}

}  // namespace truck
