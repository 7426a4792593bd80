// The rays of a body's wheels: they see solid shapes only and pass through
// the vehicle's own body and the bodies jointed to it. Hits are worked out
// exactly on the boxes and spheres, since Bullet's own ray test drifts on
// large shapes (a wide ground box reads several centimetres high).
#pragma once
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

namespace truck {

struct BodyState;

// A box or ball of a solid object, placed in the world, as a wheel ray
// meets it.
struct WheelPiece {
  const btCollisionObject* object;
  int type;               // BOX_SHAPE_PROXYTYPE or SPHERE_SHAPE_PROXYTYPE
  btTransform place;
  btMatrix3x3 toLocal;    // place's basis, transposed
  btVector3 size;         // a box's half extents with margin, or the radius first
};

// One ray and the nearest of what it met so far.
struct WheelRay {
  btVector3 from, dir;
  float length = 0.f;
  float best = 2.f;
  btVector3 normal{0, 1, 0};
  const btCollisionObject* hit = nullptr;
  void test(const WheelPiece& p);
  bool meet(const WheelPiece& p, float& f, btVector3& n) const;
};

class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(btDynamicsWorld& world, BodyState& self)
      : world_(world), self_(self), dbvt_(dynamic_cast<btDbvtBroadphase*>(world.getBroadphase())) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

  // Walks the broadphase once for all of a vehicle's wheel rays, which lie
  // in the box lo-hi, keeping the leaves they may meet that the rays see, in
  // the order each ray's own walk would meet them: until forget(), a ray
  // tests only those, against the same leaf bounds, and finds the same hit.
  // The world must not change in between (a vehicle's update changes
  // velocities only).
  void gather(const btVector3& lo, const btVector3& hi);
  void forget() { gathered_ = false; }

 private:
  struct GatheredLeaf {
    const btDbvtNode* node;
    const btCollisionObject* object;
    int first = -1, count = 0;  // its pieces, once a ray has reached it
  };

  btDynamicsWorld& world_;
  BodyState& self_;
  btDbvtBroadphase* dbvt_;
  // Bullet's thread-safe build gives each broadphase ray test a stack of its
  // own, allocated per call; the wheels walk the same trees in the same order
  // with this one, kept between casts (the vehicle steps on one thread).
  btAlignedObjectArray<const btDbvtNode*> stack_;
  btAlignedObjectArray<const btDbvtNode*> pending_;  // the gathering walk's
  btAlignedObjectArray<GatheredLeaf> leaves_;        // gathered, in walk order
  btAlignedObjectArray<WheelPiece> pieces_;
  bool gathered_ = false;
};

}  // namespace truck
