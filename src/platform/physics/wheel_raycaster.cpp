#include "platform/physics/wheel_raycaster.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_state.h"
#include "platform/physics/wheel_lanes.h"

namespace truck {

namespace {

// Whether a wheel of `self` sees the object at all.
bool wheelSees(const BodyState& self, const btCollisionObject* o) {
  if (!o->hasContactResponse() || o == self.rb.get()) return false;
  for (const BodyState* l : self.linked)
    if (o == l->rb.get()) return false;
  return true;
}

// The solid shapes of an object as a wheel ray meets them: boxes and balls,
// on their own or as the children of a compound.
template <class F>
void eachPiece(const btCollisionObject* o, F&& f) {
  auto piece = [&](const btCollisionShape* shape, const btTransform& t) {
    int type = shape->getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE) return;
    WheelPiece p{o, type, t, t.getBasis().transpose(), btVector3(0, 0, 0)};
    if (type == BOX_SHAPE_PROXYTYPE) p.size = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    else p.size[0] = static_cast<const btSphereShape*>(shape)->getRadius();
    f(p);
  };
  const btCollisionShape* shape = o->getCollisionShape();
  if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    auto* cs = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < cs->getNumChildShapes(); ++i)
      piece(cs->getChildShape(i), o->getWorldTransform() * cs->getChildTransform(i));
  } else {
    piece(shape, o->getWorldTransform());
  }
}

}  // namespace

void WheelRay::test(const WheelPiece& p) {
  float f;
  btVector3 n;
  if (!meet(p, f, n) || f >= best) return;
  best = f;
  normal = n;
  hit = p.object;
}

// Fraction along the ray of its first meeting with the piece. The box's
// sums go four floats at a time, lane for lane as written out for one axis.
bool WheelRay::meet(const WheelPiece& p, float& f, btVector3& n) const {
  using namespace lanes;
  const btTransform& t = p.place;
  // toLocal times a vector: its columns are the rows of the basis.
  const F4 basisRows[3] = {load(t.getBasis()[0]), load(t.getBasis()[1]), load(t.getBasis()[2])};
  const F4 o4 = combine(basisRows, sub(load(from), load(t.getOrigin())));  // t.invXform(from)
  const F4 d4 = combine(basisRows, mul(load(dir), splat(length)));
  if (p.type == BOX_SHAPE_PROXYTYPE) {
    const F4 h4 = load(p.size);
    alignas(16) float o[4], d[4], h[4], near[4], far[4];
    store(o, o4);
    store(d, d4);
    store(h, h4);
    // (-h - o) / d and (h - o) / d on every axis, used where d is not ~0.
    store(near, div(sub(neg(h4), o4), d4));
    store(far, div(sub(h4, o4), d4));
    float lo = 0.f, hi = 1.f;
    int axis = -1;
    float sign = 0;
    for (int k = 0; k < 3; ++k) {
      if (std::fabs(d[k]) < 1e-12f) {
        if (o[k] < -h[k] || o[k] > h[k]) return false;
        continue;
      }
      float t0 = near[k], t1 = far[k];
      float s = -1.f;
      if (t0 > t1) {
        std::swap(t0, t1);
        s = 1.f;
      }
      if (t0 > lo) {
        lo = t0;
        axis = k;
        sign = s;
      }
      hi = std::min(hi, t1);
      if (lo > hi) return false;
    }
    f = lo;
    btVector3 local(0, 0, 0);
    if (axis >= 0) local[axis] = sign;
    else local = -vec(d4).normalized();  // starts inside
    // The basis times the local normal: its columns are the rows of toLocal.
    const F4 toLocalRows[3] = {load(p.toLocal[0]), load(p.toLocal[1]), load(p.toLocal[2])};
    n = vec(combine(toLocalRows, make(local.x(), local.y(), local.z())));
    return true;
  }
  const btVector3 o = vec(o4), d = vec(d4);
  float r = p.size[0];
  float a = d.dot(d), b = o.dot(d), c = o.dot(o) - r * r;
  if (c <= 0) {
    f = 0;
    n = -dir;
    return true;
  }
  float disc = b * b - a * c;
  if (disc < 0 || b > 0) return false;
  f = (-b - std::sqrt(disc)) / a;
  if (f > 1.f) return false;
  n = t.getBasis() * (o + d * f).normalized();
  return true;
}

void WheelRaycaster::gather(const btVector3& lo, const btVector3& hi) {
  gathered_ = false;
  if (!dbvt_) return;
  // Padded far beyond the rounding of the leaves' ray tests, so that every
  // leaf a ray's walk reaches (and each node above it) meets the box.
  btVector3 far = lo.absolute();
  far.setMax(hi.absolute());
  btScalar pad = 0.05f + 1e-4f * far[far.maxAxis()];
  const btDbvtVolume box = btDbvtVolume::FromMM(lo - btVector3(pad, pad, pad), hi + btVector3(pad, pad, pad));
  leaves_.resizeNoInitialize(0);
  pieces_.resizeNoInitialize(0);
  // Set by set and child by child as rayTestInternal walks them.
  for (btDbvt& set : dbvt_->m_sets) {
    if (!set.m_root) continue;
    pending_.resizeNoInitialize(0);
    pending_.push_back(set.m_root);
    while (pending_.size()) {
      const btDbvtNode* node = pending_[pending_.size() - 1];
      pending_.pop_back();
      if (!Intersect(node->volume, box)) continue;
      if (node->isinternal()) {
        pending_.push_back(node->childs[0]);
        pending_.push_back(node->childs[1]);
        continue;
      }
      auto* o = static_cast<const btCollisionObject*>(static_cast<btBroadphaseProxy*>(node->data)->m_clientObject);
      if (wheelSees(self_, o)) leaves_.push_back({node, o});
    }
  }
  gathered_ = true;
}

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  struct Callback : btBroadphaseRayCallback {
    WheelRay ray;
    const BodyState* self;
    bool process(const btBroadphaseProxy* proxy) override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (wheelSees(*self, o)) eachPiece(o, [&](const WheelPiece& p) { ray.test(p); });
      return true;
    }
  } cb;
  using namespace lanes;
  WheelRay& r = cb.ray;
  const F4 ray4 = sub(load(to), load(from));
  r.from = from;
  r.length = btSqrt(dot(ray4, ray4));  // btVector3::length
  if (r.length <= 0) return nullptr;
  const F4 dir4 = mul(ray4, splat(btScalar(1.0) / r.length));  // btVector3's division by a figure
  r.dir = vec(dir4);
  cb.self = &self_;
  // 1 / dir on each axis, or a large figure where dir is 0.
  const F4 inverse = inverseOr(dir4, BT_LARGE_FLOAT);
  keep(cb.m_rayDirectionInverse, inverse);
  const int negative = negatives(inverse);
  for (int k = 0; k < 3; ++k) cb.m_signs[k] = (negative >> k) & 1;
  cb.m_lambda_max = r.length;
  if (gathered_) {
    // The leaf test of rayTestInternal, on the leaves gathered; a leaf it
    // passes has every node above it pass too, their bounds holding its own.
    for (int i = 0; i < leaves_.size(); ++i) {
      GatheredLeaf& leaf = leaves_[i];
      const btVector3 bounds[2] = {leaf.node->volume.Mins(), leaf.node->volume.Maxs()};
      btScalar tmin = 1.f;
      if (!btRayAabb2(from, cb.m_rayDirectionInverse, cb.m_signs, bounds, tmin, 0.f, cb.m_lambda_max)) continue;
      if (leaf.first < 0) {
        // Its pieces, placed once for all the rays.
        leaf.first = pieces_.size();
        eachPiece(leaf.object, [&](const WheelPiece& p) { pieces_.push_back(p); });
        leaf.count = pieces_.size() - leaf.first;
      }
      for (int k = leaf.first; k < leaf.first + leaf.count; ++k) r.test(pieces_[k]);
    }
  } else if (dbvt_) {
    struct Leaves : btDbvt::ICollide {
      btBroadphaseRayCallback& cb;
      explicit Leaves(btBroadphaseRayCallback& c) : cb(c) {}
      void Process(const btDbvtNode* leaf) override { cb.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
    } leaves(cb);
    const btVector3 none(0, 0, 0);  // a ray, not a swept box
    for (btDbvt& set : dbvt_->m_sets)
      set.rayTestInternal(set.m_root, from, to, cb.m_rayDirectionInverse, cb.m_signs, cb.m_lambda_max, none, none,
                          stack_, leaves);
  } else {
    world_.getBroadphase()->rayTest(from, to, cb);
  }
  if (!r.hit) return nullptr;
  auto* body = const_cast<btRigidBody*>(btRigidBody::upcast(r.hit));
  if (!body) return nullptr;
  result.m_hitPointInWorld = vec(add(load(from), mul(ray4, splat(r.best))));
  result.m_hitNormalInWorld = r.normal;
  result.m_distFraction = r.best;
  return body;
}

}  // namespace truck
