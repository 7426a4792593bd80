// Which colliders overlap which triggers: the broadphase pairs a trigger
// keeps, and the enters and exits found by testing them.
#include "platform/physics/physics_world_impl.h"

#include <limits>

#include "platform/physics/collider.h"

namespace truck {

using namespace physics_detail;

void PhysicsWorld::Impl::clearPartners(ColliderState& t) {
  while (!t.partners.empty()) dropPartner(t.partners.back());
}

void PhysicsWorld::Impl::dropPartner(Partner* p) {
  if (partners.find(PartnerKey{p->trigger, p->object}) != p) return;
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
  partners.erase(PartnerKey{p->trigger, p->object});
  deadPartners.push_back(p);
}

void PhysicsWorld::Impl::killContact(Contact* k) {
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

// Which side of a pair is the trigger that keeps it (the older of two).
bool PhysicsWorld::Impl::pickTrigger(btBroadphaseProxy* a, btBroadphaseProxy* b, ColliderState*& t, btCollisionObject*& other) {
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

void PhysicsWorld::Impl::pairAdded(btBroadphaseProxy* a, btBroadphaseProxy* b) {
  ColliderState* t;
  btCollisionObject* other;
  if (!pickTrigger(a, b, t, other) || t->dead) return;
  PhysObject* o = stateOf(other);
  if (!o || o->dead) return;
  if (partners.find(PartnerKey{t, other})) return;
  Partner* p;
  if (freePartners.empty()) {
    p = &partnerPool.emplace_back();
  } else {
    p = freePartners.back();
    freePartners.pop_back();
    *p = Partner{};
  }
  partners.insert(PartnerKey{t, other}, p);
  p->trigger = t;
  p->object = other;
  p->state = o;
  p->atTrigger = static_cast<uint32_t>(t->partners.size());
  t->partners.push_back(p);
  p->atObject = static_cast<uint32_t>(o->watchers.size());
  o->watchers.push_back(p);
  queuePartner(p);
}

void PhysicsWorld::Impl::pairRemoved(btBroadphaseProxy* a, btBroadphaseProxy* b) {
  ColliderState* t;
  btCollisionObject* other;
  if (!pickTrigger(a, b, t, other)) return;
  Partner* p = partners.find(PartnerKey{t, other});
  if (!p) return;
  // The bounds parted: whatever overlapped is tested once more, and leaves.
  PhysObject* o = stateOf(other);
  if (o && !o->dead) forCandidates(o, [&](ColliderState* c) {
      if (Contact* k = contactIndex.find(contactKey(t, c))) recheck.push_back(k);
    });
  dropPartner(p);
}

ShapeGeom PhysicsWorld::Impl::worldGeom(const ColliderState& c) const {
  ShapeGeom g = c.shape;
  btTransform t = c.object ? c.object->getWorldTransform() : worldTransform(c);
  g.center = fromBt(t.getOrigin());
  g.rotation = fromBt(t.getRotation());
  return g;
}

// Whether a trigger and a collider touch: the collider's bounding sphere
// settles most pairs (well inside or well away); the rest are tested
// shape against shape.
bool PhysicsWorld::Impl::touches(const ColliderState& t, const ColliderState& c) const {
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

// Decides one trigger/collider pair: enter, exit or nothing, and says
// whether they overlap now. Colliders being destroyed are left to the
// dispatch, which tells nobody of them.
bool PhysicsWorld::Impl::testPair(ColliderState* t, ColliderState* c, Partner* via) {
  if (t == c) return false;
  bool single = via && (via->state->kind != PhysObject::BodyKind || static_cast<BodyState*>(via->state)->soleSolid);
  Contact* k = single && via->contact && via->contact->other == c ? via->contact : nullptr;
  if (!k) {
    k = contactIndex.find(contactKey(t, c));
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
    contactIndex.insert(contactKey(t, c), k);
    contacts.push_back(k);
    enters.push_back(k);
    staysUnheard = false;
  } else if (!hit && k) {
    exits.push_back({t, c});
    killContact(k);
    return false;
  }
  if (k && single && !k->via && !via->contact) {
    via->contact = k;
    k->via = via;
  }
  return hit;
}

// How far a collider's centre may move from where it is, turning as it
// likes, before its overlap with the trigger could change: while it
// overlaps, a ball inside it keeps touching the trigger; while apart, a
// ball round it stays clear. Both are the same however the collider turns.
// Zero where neither holds, or for shapes without such balls.
float PhysicsWorld::Impl::clearance(const ColliderState& t, const ColliderState& c, const btVector3& centre,
                                    bool hit) const {
  if (c.shape.kind == ShapeGeom::Plane) return 0.f;
  const btTransform& tt = t.object->getWorldTransform();
  float gap;    // from the centre to the trigger's surface, less than zero inside
  float reach;  // the size of the figures, for the rounding allowance
  if (t.shape.kind == ShapeGeom::Box) {
    btVector3 local = tt.invXform(centre);
    const Vec3& h = t.shape.half;
    float out2 = 0, depth = std::numeric_limits<float>::max();
    reach = 0;
    for (int k = 0; k < 3; ++k) {
      float a = std::fabs(local[k]);
      if (a > h[k]) out2 += (a - h[k]) * (a - h[k]);
      depth = std::min(depth, h[k] - a);
      reach = std::max(reach, a + h[k]);
    }
    gap = out2 > 0 ? std::sqrt(out2) : -depth;
  } else if (t.shape.kind == ShapeGeom::Sphere) {
    float d = (centre - tt.getOrigin()).length();
    gap = d - t.shape.radius;
    reach = d + t.shape.radius;
  } else {
    return 0.f;
  }
  // Kept short of the edge by far more than the tests' own rounding.
  float room = (hit ? c.inner - gap : gap - c.bound) - (reach + c.bound) * 4e-6f - 1e-6f;
  return std::max(room, 0.f);
}

// Whether a pair may keep its last answer: a body with one collider whose
// centre stayed within its clearance, with the trigger, the body's shape
// and the overlap as they were at that test. Reads only the pair, the body
// and its Bullet body, all fetched ahead.
bool PhysicsWorld::Impl::standsCleared(const Partner& p) const {
  if (p.clearance <= 0 || p.seenTrigger != p.trigger->stamp) return false;
  const auto* b = static_cast<const BodyState*>(p.state);  // only bodies get a clearance
  if (b->form != p.clearedForm || b->soleSolid != p.cleared || !b->inWorld || (p.contact != nullptr) != p.clearedHit)
    return false;
  return (b->rb->getWorldTransform()(p.clearedRel) - p.testedAt).length2() < p.clearance * p.clearance;
}

void PhysicsWorld::Impl::findOverlaps() {
  skippedTests = 0;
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
      if (!retest[i + 4]->clearance) __builtin_prefetch(b->soleSolid);
      // Its placement straddles two lines.
      if (const char* rb = reinterpret_cast<const char*>(b->rb.get())) {
        __builtin_prefetch(rb);
        __builtin_prefetch(rb + 64);
      }
    }
    Partner* pa = retest[i];
    pa->queued = false;
    if (pa->dead) continue;
    ColliderState* t = pa->trigger;
    PhysObject* o = pa->state;
    if (o->dead || !built(*t) || (pa->seenTrigger == t->stamp && pa->seenObject == o->stamp)) continue;
    if (retestSkip && standsCleared(*pa)) {
      pa->seenObject = o->stamp;
      ++skippedTests;
      continue;
    }
    pa->seenTrigger = t->stamp;
    pa->seenObject = o->stamp;
    pa->clearance = 0.f;
    auto* b = o->kind == PhysObject::BodyKind ? static_cast<BodyState*>(o) : nullptr;
    if (b && b->soleSolid) {
      ColliderState* c = b->soleSolid;
      bool hit = testPair(t, c, pa);
      // Kept only where the pair itself holds the overlap, so that its
      // ending elsewhere is seen.
      bool held = hit ? pa->contact && pa->contact->other == c : !pa->contact;
      if (held && t->owner != c->owner && built(*c)) {
        pa->clearedRel = c->rel.getOrigin();
        pa->testedAt = b->rb->getWorldTransform()(pa->clearedRel);
        pa->clearance = clearance(*t, *c, pa->testedAt, hit);
        pa->cleared = c;
        pa->clearedForm = b->form;
        pa->clearedHit = hit;
      }
    } else {
      forCandidates(o, [&](ColliderState* c) { testPair(t, c, pa); });
    }
  }
  retest.clear();
  freePartners.insert(freePartners.end(), deadPartners.begin(), deadPartners.end());
  deadPartners.clear();
}

}  // namespace truck
