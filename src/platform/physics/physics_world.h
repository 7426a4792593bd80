// The physics of one scene on a Bullet world: bodies, colliders, wheels and
// joints join it through their components' lifecycle, and each fixed step
// it reads what scripts moved by hand, steps the simulation, writes the
// dynamic bodies' placements back and tells scripts about trigger overlaps.
#pragma once
#include <cstddef>
#include <memory>

#include "platform/core/math.h"
#include "platform/scene/scene.h"

class btDiscreteDynamicsWorld;

namespace truck {

class RigidBody;
class Collider;
class WheelCollider;
class Joint;
class VehicleRig;
class TrailerBehaviour;

class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  // One physics step of dt seconds: placements written since the last step
  // are taken in, the world is stepped, dynamic bodies write their nodes,
  // then trigger enter/exit/stay calls go out (exits first).
  void fixedStep(float dt) override;

  Scene& scene() const { return scene_; }
  Vec3 gravity() const;
  void setGravity(Vec3 g);

  // Sizes, for tests and tools.
  size_t bodyCount() const;
  size_t colliderCount() const;
  size_t triggerContactCount() const;  // trigger overlaps as of the last step
  // Seconds the last step spent in Bullet itself, in working out trigger
  // overlaps, in the scripts' trigger calls, and in syncing (what changed
  // into Bullet, the moved bodies back to their nodes); measured while
  // timing is on. Where the moved bodies are placed beside the overlap
  // tests, the syncing counts only what it added to the step beyond them.
  void setTiming(bool on);
  double lastSimulationSeconds() const;
  double lastTriggerSeconds() const;
  double lastDispatchSeconds() const;
  double lastSyncSeconds() const;
  // A trigger pair whose collider has moved less than its distance from the
  // trigger's faces keeps its answer untested; off, every moved pair is
  // tested (to check the one against the other). How many kept theirs in
  // the last step.
  void setRetestSkip(bool on);
  size_t lastSkippedTests() const;
  // On two physics threads or more, a step's many moved bodies are placed
  // while the triggers test them; off, one after the other (to check the
  // one against the other).
  void setSideBySide(bool on);

  // Threads stepping the Bullet world: the runtime's physicsThreads(), or 1
  // where Bullet has no threads (the browser build).
  int threads() const;

  // The Bullet world, for tools that step it directly (benchmarks).
  btDiscreteDynamicsWorld& bulletWorld();

  // Joining and leaving, called by the components.
  void addBody(RigidBody& b);
  void removeBody(RigidBody& b);
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void addWheel(WheelCollider& w);
  void removeWheel(WheelCollider& w);
  void addJoint(Joint& j);
  void removeJoint(Joint& j);
  // Settings written at run time: read again at the next step.
  void bodyChanged(RigidBody& b);
  void colliderChanged(Collider& c);
  // A body's Bullet side was woken directly (speeds set, woken by hand).
  void bodyWoken();
  void addRig(VehicleRig& r);
  void removeRig(VehicleRig& r);
  void addTrailer(TrailerBehaviour& t);
  void removeTrailer(TrailerBehaviour& t);

  struct Impl;

 private:
  Scene& scene_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace truck
