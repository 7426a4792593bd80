// Bullet's side of bodies and colliders: shapes, objects, masses and
// settings, and objects going in and out of its world.
#include "platform/physics/physics_world_impl.h"

#include <cstdint>
#include <limits>

#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace truck {

using namespace physics_detail;

// Works out the collider's shape and place from its node.
PhysicsWorld::Impl::Placed PhysicsWorld::Impl::place(ColliderState& c) {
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
  c.bound = shape.kind == ShapeGeom::Box ? glm::length(shape.half)
            : shape.kind == ShapeGeom::Sphere ? shape.radius
                                              : std::numeric_limits<float>::max();
  c.inner = shape.kind == ShapeGeom::Box      ? std::min({shape.half.x, shape.half.y, shape.half.z})
            : shape.kind == ShapeGeom::Sphere ? shape.radius
                                              : 0.f;
  c.rel = rel;
  c.fieldsDirty = false;
  colliderWatches[c.slot].record(&n, c.ownerNode);
  c.placeDirty = false;
  if (shapeChanged) {
    if (c.btShape) retiredShapes.push_back(std::move(c.btShape));
    if (shape.kind == ShapeGeom::Box) c.btShape = std::make_unique<btBoxShape>(toBt(shape.half));
    else if (shape.kind == ShapeGeom::Sphere) c.btShape = std::make_unique<btSphereShape>(shape.radius);
    else c.btShape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0.f);
  }
  if (shapeChanged || placeChanged) {
    touch(c);
    for (Contact* k : c.contacts) recheck.push_back(k);
  }
  return shapeChanged ? Placed::Reshaped : placeChanged ? Placed::Moved : Placed::Same;
}

// A trigger's or static collider's own Bullet object.
void PhysicsWorld::Impl::buildObject(ColliderState& c) {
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

// Moves a trigger or static object to where its collider now is.
void PhysicsWorld::Impl::moveObject(ColliderState& c) {
  if (!c.object) return;
  c.object->setWorldTransform(worldTransform(c));
  if (c.inWorld) world->updateSingleAabb(c.object.get());
  touch(c);
}

void PhysicsWorld::Impl::applyProps(BodyState& b) {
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

void PhysicsWorld::Impl::activation(BodyState& b) {
  // Kinematic bodies and vehicles never sleep: they move by request.
  if (b.kinematic || b.vehicle) b.rb->forceActivationState(DISABLE_DEACTIVATION);
  else if (b.rb->getActivationState() == DISABLE_DEACTIVATION) b.rb->forceActivationState(ACTIVE_TAG);
}

void PhysicsWorld::Impl::updateMass(BodyState& b) {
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
void PhysicsWorld::Impl::rebuildShape(BodyState& b) {
  btCollisionShape* want = b.compound.get();
  // A plane is static ground only: no part of a body.
  auto part = [](const ColliderState* c) { return c->btShape && c->shape.kind != ShapeGeom::Plane; };
  if (b.solids.size() == 1 && part(b.solids[0])) {
    const btTransform& rel = b.solids[0]->rel;
    if (rel.getOrigin().length2() < 1e-12f && rel.getBasis() == btMatrix3x3::getIdentity())
      want = b.solids[0]->btShape.get();
  }
  btCompoundShape& cs = *b.compound;
  while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
  if (want == b.compound.get())
    for (ColliderState* c : b.solids)
      if (part(c)) cs.addChildShape(c->rel, c->btShape.get());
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
  ++b.form;
  touch(b);
}

void PhysicsWorld::Impl::createBody(BodyState& b) {
  b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
  btRigidBody::btRigidBodyConstructionInfo ci(1.f, nullptr, b.compound.get());
  ci.m_friction = kFriction;
  b.rb = std::make_unique<btRigidBody>(ci);
  b.rb->setUserPointer(&b);
  b.com = b.body->centerOfMass();
  btTransform pose = bodyPose(b);
  b.rb->setWorldTransform(pose);
  b.rb->setInterpolationWorldTransform(pose);
  watchBody(b);
  applyProps(b);
}

void PhysicsWorld::Impl::addBodyToWorld(BodyState& b) {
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
void PhysicsWorld::Impl::flushRemovals() {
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

// Compared as bits: a zero's sign, or a NaN, reaches Bullet's sums too.
bool physics_detail::StillKinematics::sameBits(const btTransform& a, const btTransform& b) {
  auto row = [](const btVector3& x, const btVector3& y) {
    return bitwiseEqual(x.x(), y.x()) && bitwiseEqual(x.y(), y.y()) && bitwiseEqual(x.z(), y.z());
  };
  return row(a.getOrigin(), b.getOrigin()) && row(a.getBasis()[0], b.getBasis()[0]) &&
         row(a.getBasis()[1], b.getBasis()[1]) && row(a.getBasis()[2], b.getBasis()[2]);
}

void physics_detail::StillKinematics::save(btRigidBody& b, btScalar dt) {
  const btTransform& to = b.getWorldTransform();
  if (dt == 0 || b.getMotionState() || !sameBits(b.getInterpolationWorldTransform(), to)) {
    b.saveKinematicState(dt);
    return;
  }
  Kept& k = kept_[(reinterpret_cast<uintptr_t>(&b) / alignof(btRigidBody)) % kept_.size()];
  if (k.body != &b || !bitwiseEqual(k.dt, dt) || !sameBits(k.pose, to)) {
    b.saveKinematicState(dt);
    k.body = &b;
    k.dt = dt;
    k.pose = to;
    k.linear = b.getLinearVelocity();
    k.angular = b.getAngularVelocity();
    return;
  }
  b.setLinearVelocity(k.linear);
  b.setAngularVelocity(k.angular);
  b.setInterpolationLinearVelocity(k.linear);
  b.setInterpolationAngularVelocity(k.angular);
  b.setInterpolationWorldTransform(to);
}

}  // namespace truck
