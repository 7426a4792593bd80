#include "platform/physics/wheel_raycaster.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_state.h"

namespace truck {

namespace {

// Whether a wheel of `self` sees the object at all.
bool wheelSees(const BodyState& self, const btCollisionObject* o) {
  if (!o->hasContactResponse() || o == self.rb.get()) return false;
  for (const BodyState* l : self.linked)
    if (o == l->rb.get()) return false;
  return true;
}

}  // namespace

void WheelRaycaster::gather(const btRaycastVehicle& vehicle) {
  gathered_ = false;
  auto* dbvt = dynamic_cast<btDbvtBroadphase*>(world_.getBroadphase());
  if (!dbvt) return;
  // A box round every ray as rayCast will cast it, padded far beyond the
  // rounding of the leaves' ray tests, so that every leaf a ray's walk
  // reaches (and each node above it) meets the box.
  const btTransform& chassis = vehicle.getChassisWorldTransform();
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  for (int i = 0; i < vehicle.getNumWheels(); ++i) {
    const btWheelInfo& w = vehicle.getWheelInfo(i);
    btVector3 from = chassis(w.m_chassisConnectionPointCS);
    btVector3 to = from + (chassis.getBasis() * w.m_wheelDirectionCS) * (w.getSuspensionRestLength() + w.m_wheelsRadius);
    lo.setMin(from);
    lo.setMin(to);
    hi.setMax(from);
    hi.setMax(to);
  }
  if (lo.x() > hi.x()) return;
  btVector3 far = lo.absolute();
  far.setMax(hi.absolute());
  btScalar pad = 0.05f + 1e-4f * far[far.maxAxis()];
  const btDbvtVolume box = btDbvtVolume::FromMM(lo - btVector3(pad, pad, pad), hi + btVector3(pad, pad, pad));
  leaves_.resizeNoInitialize(0);
  // Set by set and child by child as rayTestInternal walks them.
  for (btDbvt& set : dbvt->m_sets) {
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
      } else if (wheelSees(self_, static_cast<const btCollisionObject*>(
                                 static_cast<btBroadphaseProxy*>(node->data)->m_clientObject))) {
        leaves_.push_back(node);
      }
    }
  }
  gathered_ = true;
}

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  struct Callback : btBroadphaseRayCallback {
    btVector3 from, dir;
    float length;
    BodyState* self;
    float best = 2.f;
    btVector3 normal{0, 1, 0};
    const btCollisionObject* hit = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (wheelSees(*self, o)) hitObject(o);
      return true;
    }
    void hitObject(const btCollisionObject* o) {
      const btCollisionShape* shape = o->getCollisionShape();
      if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        auto* cs = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < cs->getNumChildShapes(); ++i)
          test(o, cs->getChildShape(i), o->getWorldTransform() * cs->getChildTransform(i));
      } else {
        test(o, shape, o->getWorldTransform());
      }
    }
    void test(const btCollisionObject* o, const btCollisionShape* shape, const btTransform& t) {
      float f;
      btVector3 n;
      if (!rayShape(shape, t, f, n) || f >= best) return;
      best = f;
      normal = n;
      hit = o;
    }
    // Fraction along the ray of its first meeting with the shape.
    bool rayShape(const btCollisionShape* shape, const btTransform& t, float& f, btVector3& n) const {
      btVector3 o = t.invXform(from);
      btVector3 d = t.getBasis().transpose() * (dir * length);
      if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        float lo = 0.f, hi = 1.f;
        int axis = -1;
        float sign = 0;
        for (int k = 0; k < 3; ++k) {
          if (std::fabs(d[k]) < 1e-12f) {
            if (o[k] < -h[k] || o[k] > h[k]) return false;
            continue;
          }
          float t0 = (-h[k] - o[k]) / d[k], t1 = (h[k] - o[k]) / d[k];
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
        else local = -d.normalized();  // starts inside
        n = t.getBasis() * local;
        return true;
      }
      if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        float r = static_cast<const btSphereShape*>(shape)->getRadius();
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
      return false;
    }
  } cb;
  btVector3 ray = to - from;
  cb.from = from;
  cb.length = ray.length();
  if (cb.length <= 0) return nullptr;
  cb.dir = ray / cb.length;
  cb.self = &self_;
  for (int k = 0; k < 3; ++k) {
    cb.m_rayDirectionInverse[k] = cb.dir[k] == 0 ? BT_LARGE_FLOAT : 1.f / cb.dir[k];
    cb.m_signs[k] = cb.m_rayDirectionInverse[k] < 0.0;
  }
  cb.m_lambda_max = cb.length;
  if (gathered_) {
    // The leaf test of rayTestInternal, on the leaves gathered; a leaf it
    // passes has every node above it pass too, their bounds holding its own.
    for (int i = 0; i < leaves_.size(); ++i) {
      const btDbvtNode* leaf = leaves_[i];
      const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
      btScalar tmin = 1.f;
      if (btRayAabb2(from, cb.m_rayDirectionInverse, cb.m_signs, bounds, tmin, 0.f, cb.m_lambda_max))
        cb.hitObject(static_cast<const btCollisionObject*>(static_cast<btBroadphaseProxy*>(leaf->data)->m_clientObject));
    }
  } else if (auto* dbvt = dynamic_cast<btDbvtBroadphase*>(world_.getBroadphase())) {
    struct Leaves : btDbvt::ICollide {
      btBroadphaseRayCallback& cb;
      explicit Leaves(btBroadphaseRayCallback& c) : cb(c) {}
      void Process(const btDbvtNode* leaf) override { cb.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
    } leaves(cb);
    const btVector3 none(0, 0, 0);  // a ray, not a swept box
    for (btDbvt& set : dbvt->m_sets)
      set.rayTestInternal(set.m_root, from, to, cb.m_rayDirectionInverse, cb.m_signs, cb.m_lambda_max, none, none,
                          stack_, leaves);
  } else {
    world_.getBroadphase()->rayTest(from, to, cb);
  }
  if (!cb.hit) return nullptr;
  auto* body = const_cast<btRigidBody*>(btRigidBody::upcast(cb.hit));
  if (!body) return nullptr;
  result.m_hitPointInWorld = from + ray * cb.best;
  result.m_hitNormalInWorld = cb.normal;
  result.m_distFraction = cb.best;
  return body;
}

}  // namespace truck
