#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcherMt.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolverMt.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorldMt.h>
#include <LinearMath/btThreads.h>

#include <algorithm>
#include <thread>

#include "platform/physics/physics_thread_pool.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/runtime.h"

namespace truck {

using namespace physics_detail;

btITaskScheduler* physics_detail::physicsScheduler(int threads) {
  // Made once, on the thread of the first threaded world, and kept for the
  // process: its workers sleep while no world steps.
  static btITaskScheduler* scheduler = []() -> btITaskScheduler* {
    auto* s = new PhysicsThreadPool(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    btSetTaskScheduler(s);
    // Bullet takes a scheduler only from the first thread that called into
    // it; from any other the world steps on one thread.
    if (btGetTaskScheduler() == s) return s;
    delete s;
    return nullptr;
  }();
  if (scheduler && scheduler->getNumThreads() != threads) scheduler->setNumThreads(threads);
  return scheduler;
}

namespace {

int usableThreads(int asked) {
  if (asked <= 1) return 1;
  btITaskScheduler* s = physicsScheduler(asked);
  return s ? std::min(asked, s->getMaxNumThreads()) : 1;
}

// Bullet's threaded narrowphase files the contact manifolds it makes and
// drops thread by thread, in whatever order the threads happened to run,
// and the solver then meets the contacts in that order: the same start
// came out differently from run to run. Here they are filed by their two
// objects instead (a pair's own manifolds keep the order it made them in),
// so a threaded step repeats exactly.
class OrderedDispatcherMt : public TriggerAware<btCollisionDispatcherMt> {
 public:
  // Bullet's own lists, one a thread, are as many as the scheduler's
  // threads when the dispatcher is made, but they are indexed by a thread's
  // number in the process, which can be higher (once the process has run a
  // world on more threads): here there is one for every number there can be.
  explicit OrderedDispatcherMt(btCollisionConfiguration* config) : TriggerAware(config) {
    m_batchManifoldsPtr.resize(BT_MAX_THREAD_COUNT);
    m_batchReleasePtr.resize(BT_MAX_THREAD_COUNT);
  }

  void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                 btDispatcher*) override {
    int pairs = cache->getNumOverlappingPairs();
    if (pairs == 0) return;
    PairUpdater updater(cache->getOverlappingPairArrayPtr(), getNearCallback(), *this, info);
    m_batchUpdating = true;
    btParallelFor(0, pairs, m_grainSize, updater);
    m_batchUpdating = false;
    gather(m_batchManifoldsPtr, made_);
    for (const Filed& f : made_) {
      f.manifold->m_index1a = m_manifoldsPtr.size();
      m_manifoldsPtr.push_back(f.manifold);
    }
    gather(m_batchReleasePtr, dropped_);
    for (const Filed& f : dropped_) releaseManifold(f.manifold);
  }

 private:
  struct PairUpdater : btIParallelForBody {
    PairUpdater(btBroadphasePair* p, btNearCallback c, btCollisionDispatcher& d, const btDispatcherInfo& i)
        : pairs(p), callback(c), dispatcher(d), info(i) {}
    void forLoop(int from, int to) const override {
      for (int i = from; i < to; ++i) callback(pairs[i], dispatcher, info);
    }
    btBroadphasePair* pairs;
    btNearCallback callback;
    btCollisionDispatcher& dispatcher;
    const btDispatcherInfo& info;
  };

  static uint64_t key(const btPersistentManifold* m) {
    return uint64_t(uint32_t(m->getBody0()->getBroadphaseHandle()->m_uniqueId)) << 32 |
           uint32_t(m->getBody1()->getBroadphaseHandle()->m_uniqueId);
  }
  // A manifold with its place in the threads' lists, which keeps a pair's
  // own manifolds in the order it made them.
  struct Filed {
    uint64_t key;
    uint32_t at;
    btPersistentManifold* manifold;
    bool operator<(const Filed& o) const { return key != o.key ? key < o.key : at < o.at; }
  };
  // Every thread's list into one, by objects; kept, and sorted in place
  // (std::stable_sort would take a buffer each time), so a step allocates
  // nothing.
  static void gather(btAlignedObjectArray<btAlignedObjectArray<btPersistentManifold*>>& lists,
                     std::vector<Filed>& out) {
    out.clear();
    for (int t = 0; t < lists.size(); ++t) {
      for (int i = 0; i < lists[t].size(); ++i)
        out.push_back({key(lists[t][i]), static_cast<uint32_t>(out.size()), lists[t][i]});
      lists[t].resizeNoInitialize(0);
    }
    std::sort(out.begin(), out.end());
  }

  std::vector<Filed> made_, dropped_;
};

// Bullet looks for kinematic bodies to take their velocities from among
// every object of the world, the many static colliders too. Here each is
// among its non-static bodies: a body that changes kind leaves the world
// and comes back, and a kinematic one is never marked static. Each body's
// save stands alone, so the shorter walk leaves every velocity the same.
template <class Base>
class KinematicWorld : public Base {
 public:
  using Base::Base;
  void saveKinematicState(btScalar dt) override {
    for (int i = 0; i < this->m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* b = this->m_nonStaticRigidBodies[i];
      if (b->getActivationState() != ISLAND_SLEEPING && b->isKinematicObject()) still_.save(*b, dt);
    }
  }

 private:
  StillKinematics still_;
};

std::unique_ptr<btCollisionDispatcher> makeDispatcher(int threads, btCollisionConfiguration* config) {
  if (threads > 1) return std::make_unique<OrderedDispatcherMt>(config);
  return std::make_unique<TriggerAware<btCollisionDispatcher>>(config);
}

}  // namespace

PhysicsWorld::Impl::Impl(PhysicsWorld& s, Scene& sc, int threadCount)
    : self(s),
      scene(sc),
      threads(usableThreads(threadCount)),
      ownDispatcher(makeDispatcher(threads, &config)),
      dispatcher(*ownDispatcher) {
  retired.dead = true;  // objects on their way out of Bullet's world
  if (threads > 1) {
    // A solver for each thread, taking islands as they come; the Mt solver
    // shares one large island among the threads.
    auto pool = std::make_unique<btConstraintSolverPoolMt>(threads);
    solverMt = std::make_unique<btSequentialImpulseConstraintSolverMt>();
    world = std::make_unique<KinematicWorld<btDiscreteDynamicsWorldMt>>(&dispatcher, &broadphase, pool.get(), solverMt.get(),
                                                        &config);
    solver = std::move(pool);
  } else {
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<KinematicWorld<btDiscreteDynamicsWorld>>(&dispatcher, &broadphase, solver.get(), &config);
  }
  world->setGravity(btVector3(0, -9.81f, 0));
  // Sleeping objects keep their bounds; only moving ones are refreshed.
  world->setForceUpdateAllAabbs(false);
  static_cast<btOverlappingPairCache&>(pairCache).setInternalGhostPairCallback(&watcher);
}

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
  // Another world of the process may have set the scheduler otherwise.
  if (threads > 1) physicsScheduler(threads);
  Clock::time_point ts;
  if (timing) ts = Clock::now();
  syncIn();
  controlVehicles(dt);
  if (!timing) {
    world->stepSimulation(dt, 0);
    afterStep(dt);
    dispatch();
    return;
  }
  auto t0 = Clock::now();
  world->stepSimulation(dt, 0);
  auto t1 = Clock::now();
  afterStep(dt);  // times the overlap tests itself
  auto t2 = Clock::now();
  dispatch();
  auto t3 = Clock::now();
  simSeconds = std::chrono::duration<double>(t1 - t0).count();
  dispatchSeconds = std::chrono::duration<double>(t3 - t2).count();
  // Beside the overlap tests on two threads: what the syncing adds to them.
  syncSeconds = std::chrono::duration<double>((t0 - ts) + (t2 - t1)).count() - triggerSeconds;
}

// ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene)
    : scene_(scene), impl_(std::make_unique<Impl>(*this, scene, scene.runtime().physicsThreads())) {}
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
double PhysicsWorld::lastSyncSeconds() const { return impl_->syncSeconds; }
void PhysicsWorld::setRetestSkip(bool on) { impl_->retestSkip = on; }
void PhysicsWorld::setSideBySide(bool on) { impl_->sideBySide = on; }
size_t PhysicsWorld::lastSkippedTests() const { return impl_->skippedTests; }
btDiscreteDynamicsWorld& PhysicsWorld::bulletWorld() { return *impl_->world; }
int PhysicsWorld::threads() const { return impl_->threads; }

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
