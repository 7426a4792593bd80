#include "platform/physics/physics_world.h"

#include "platform/physics/physics_world_impl.h"
#include "platform/physics/rigid_body.h"

namespace truck {

using namespace physics_detail;

PhysicsWorld::Impl::~Impl() {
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

void PhysicsWorld::Impl::step(float dt) {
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

// ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>(*this, scene)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::fixedStep(float dt) { impl_->step(dt); }

Vec3 PhysicsWorld::gravity() const { return fromBt(impl_->world->getGravity()); }

void PhysicsWorld::setGravity(Vec3 g) {
  impl_->world->setGravity(toBt(g));
  impl_->woken = true;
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
void PhysicsWorld::setRetestSkip(bool on) { impl_->retestSkip = on; }
size_t PhysicsWorld::lastSkippedTests() const { return impl_->skippedTests; }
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
void PhysicsWorld::bodyWoken() { impl_->woken = true; }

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
