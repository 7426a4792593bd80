// The physics step: a driven truck with its trailer among static scenery
// and triggers, through the runtime and as a bare Bullet step of the same
// world; and thousands of loose boxes in one trigger while they settle and
// once they sleep.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "platform/physics/box_collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/plane_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/runtime.h"
#include "platform/physics/trailer_behaviour.h"
#include "platform/physics/vehicle_rig.h"
#include "platform/physics/wheel_collider.h"

#include <btBulletDynamicsCommon.h>

#include "allocation_counter.h"

namespace truck {
namespace {

constexpr float kStep = 0.02f;

// Counts what enters, as a drop zone or a pump would.
class Counter : public GameScript {
 public:
  int entered = 0, left = 0;
  void onTriggerEnter(Collider&) override { ++entered; }
  void onTriggerExit(Collider&) override { ++left; }
};

SceneNode& boxNode(Scene& s, const char* name, Vec3 at, Vec3 size, bool trigger = false, SceneNode* parent = nullptr) {
  SceneNode& n = s.createNode(name, parent);
  n.transform().setLocalPosition(at);
  auto& b = n.add<BoxCollider>();
  b.setSize(size);
  b.setIsTrigger(trigger);
  return n;
}

// A truck on six wheels circling with a trailer on its joint, 200 static
// boxes and 50 triggers, some on its way round.
struct TruckWorld {
  Runtime rt;
  Scene* scene = nullptr;
  VehicleRig* rig = nullptr;

  TruckWorld() {
    auto s = std::make_unique<Scene>(rt, "Bench");
    scene = s.get();
    s->settings().fixedStep = kStep;
    boxNode(*s, "Ground", Vec3(0, -0.5f, 0), Vec3(600, 1, 600));
    for (int i = 0; i < 200; ++i) {
      float a = i * 0.0314159f, r = 60.f + (i % 7) * 6.f;
      boxNode(*s, "Scenery", Vec3(std::cos(a) * r, 1.f, std::sin(a) * r), Vec3(2.f));
    }
    for (int i = 0; i < 50; ++i) {
      float a = i * 0.12566f, r = i % 2 ? 24.f : 90.f;
      SceneNode& t = boxNode(*s, "Zone", Vec3(std::cos(a) * r, 1.f, std::sin(a) * r), Vec3(6.f), true);
      t.add<Counter>();
    }
    SceneNode& truck = s->createNode("Truck");
    truck.transform().setPosition(Vec3(0, 0.8f, 0));
    auto& body = truck.add<RigidBody>();
    body.setMass(8000.f);
    body.setCenterOfMass(Vec3(0, -0.2f, 0));
    boxNode(*s, "Chassis", Vec3(0, 0.6f, 0), Vec3(2.4f, 0.8f, 7.f), false, &truck);
    rig = &truck.add<VehicleRig>();
    rig->topSpeed = 40.f;
    for (float z : {2.5f, -1.5f, -2.8f})
      for (float x : {-1.1f, 1.1f}) {
        SceneNode& w = s->createNode("Wheel", &truck);
        w.transform().setLocalPosition(Vec3(x, 0, z));
        w.add<WheelCollider>();
      }
    SceneNode& trailer = s->createNode("Trailer");
    trailer.transform().setPosition(Vec3(0, 0.85f, -8.f));
    trailer.add<RigidBody>().setMass(3000.f);
    boxNode(*s, "Bed", Vec3(0, 0.6f, 0), Vec3(2.4f, 1.f, 8.f), false, &trailer);
    auto& joint = trailer.add<Joint>();
    joint.anchor = Vec3(0, 0.3f, 4.3f);
    joint.connectedBody = &body;
    trailer.add<TrailerBehaviour>();
    std::vector<Link<WheelCollider>> colliders;
    for (float x : {-1.1f, 1.1f}) {
      SceneNode& w = s->createNode("TrailerWheel", &trailer);
      w.transform().setLocalPosition(Vec3(x, 0, -2.5f));
      auto& wc = w.add<WheelCollider>();
      wc.suspensionDistance = 0.45f;
      colliders.emplace_back(&wc);
    }
    rig->setExtraRearWheels({}, colliders);
    rt.replaceScene(std::move(s));
    rt.input().setAxis("Vertical", 1.f);
    rt.input().setAxis("Horizontal", 0.35f);
    rt.frames(250, kStep);  // up to speed and round the circle
  }
  PhysicsWorld& world() { return *scene->findSystem<PhysicsWorld>(); }
};

// One fixed step as the runtime takes it: every fixedUpdate, then the
// physics world's step with its syncing and trigger calls.
void TruckWorldFixedStep(benchmark::State& state) {
  TruckWorld w;
  PhysicsWorld& world = w.world();
  world.setTiming(true);
  double sim = 0, trig = 0;
  for (auto _ : state) {
    w.rig->fuel = 100.f;
    w.scene->runFixedUpdate();
    w.scene->stepSystems(kStep);
    sim += world.lastSimulationSeconds();
    trig += world.lastTriggerSeconds();
  }
  state.counters["bullet_us"] = benchmark::Counter(sim * 1e6 / state.iterations());
  state.counters["triggers_us"] = benchmark::Counter(trig * 1e6 / state.iterations());
  state.counters["speed_kmh"] = w.rig->speed();
}
BENCHMARK(TruckWorldFixedStep)->Unit(benchmark::kMicrosecond);

// The physics world's own part of it, as the runtime calls it.
void TruckWorldPhysicsStep(benchmark::State& state) {
  TruckWorld w;
  PhysicsWorld& world = w.world();
  for (auto _ : state) {
    w.rig->fuel = 100.f;
    world.fixedStep(kStep);
  }
}
BENCHMARK(TruckWorldPhysicsStep)->Unit(benchmark::kMicrosecond);

// A whole frame of one fixed step, updates and all.
void TruckWorldFrame(benchmark::State& state) {
  TruckWorld w;
  for (auto _ : state) {
    w.rig->fuel = 100.f;
    w.rt.frame(kStep);
  }
}
BENCHMARK(TruckWorldFrame)->Unit(benchmark::kMicrosecond);

void TruckWorldBareBullet(benchmark::State& state) {
  TruckWorld w;
  btDiscreteDynamicsWorld& bw = w.world().bulletWorld();
  for (auto _ : state) bw.stepSimulation(kStep, 0);
}
BENCHMARK(TruckWorldBareBullet)->Unit(benchmark::kMicrosecond);

Runtime::Options withThreads(int threads) {
  Runtime::Options o;
  o.physicsThreads = threads;
  return o;
}

// Loose boxes laid out in one layer a little above the ground (a wide box,
// or a plane), all inside one large trigger with a counting script; stepped
// on the given physics threads.
struct BoxYard {
  Runtime rt;
  Scene* scene = nullptr;
  std::vector<RigidBody*> boxes;
  Counter* counter = nullptr;

  explicit BoxYard(int n, bool plane = false, int threads = 1) : rt(withThreads(threads)) {
    auto s = std::make_unique<Scene>(rt, "Yard");
    scene = s.get();
    s->settings().fixedStep = kStep;
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    float spacing = 1.6f, extent = side * spacing;
    if (plane) s->createNode("Ground").add<PlaneCollider>();
    else boxNode(*s, "Ground", Vec3(0, -0.5f, 0), Vec3(extent + 20.f, 1, extent + 20.f));
    SceneNode& zone = boxNode(*s, "Zone", Vec3(0, 2.f, 0), Vec3(extent + 10.f, 4.f, extent + 10.f), true);
    counter = &zone.add<Counter>();
    SceneNode& all = s->createNode("Boxes");
    boxes.reserve(n);
    for (int i = 0; i < n; ++i) {
      float x = (i % side) * spacing - extent / 2, z = (i / side) * spacing - extent / 2;
      SceneNode& b = boxNode(*s, "Box", Vec3(x, 0.8f, z), Vec3(1.f), false, &all);
      auto& rb = b.add<RigidBody>();
      rb.setMass(20.f);
      boxes.push_back(&rb);
    }
    rt.replaceScene(std::move(s));
  }
  PhysicsWorld& world() { return *scene->findSystem<PhysicsWorld>(); }
  int awake() const {
    int n = 0;
    for (RigidBody* b : boxes) n += !b->isSleeping();
    return n;
  }
};

// The step's shares, summed over the benchmark's steps.
struct Shares {
  double sim = 0, trig = 0, calls = 0, sync = 0;
  void add(const PhysicsWorld& world) {
    sim += world.lastSimulationSeconds();
    trig += world.lastTriggerSeconds();
    calls += world.lastDispatchSeconds();
    sync += world.lastSyncSeconds();
  }
};

void report(benchmark::State& state, BoxYard& y, const Shares& s) {
  state.counters["bullet_ms"] = benchmark::Counter(s.sim * 1e3 / state.iterations());
  state.counters["sync_ms"] = benchmark::Counter(s.sync * 1e3 / state.iterations());
  state.counters["triggers_ms"] = benchmark::Counter(s.trig * 1e3 / state.iterations());
  state.counters["calls_ms"] = benchmark::Counter(s.calls * 1e3 / state.iterations());
  state.counters["awake"] = y.awake();
  state.counters["inside"] = static_cast<double>(y.world().triggerContactCount());
}

// The first second: they fall the last few centimetres and come to rest.
// Arguments: the boxes, the physics threads.
void settle(benchmark::State& state, bool plane, bool sideBySide = true) {
  BoxYard y(static_cast<int>(state.range(0)), plane, static_cast<int>(state.range(1)));
  y.rt.frame(kStep);  // joins the world
  PhysicsWorld& world = y.world();
  world.setTiming(true);
  world.setSideBySide(sideBySide);
  Shares shares;
  uint64_t allocs = 0;
  for (auto _ : state) {
    uint64_t before = gAllocations.load();
    y.rt.frame(kStep);
    allocs += gAllocations.load() - before;
    shares.add(world);
  }
  report(state, y, shares);
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
void BoxesSettling(benchmark::State& state) { settle(state, false); }
BENCHMARK(BoxesSettling)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 2})
    ->Args({10000, 2})
    ->Args({100000, 1})
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
// The same with the write-back and the trigger tests one after the other.
void BoxesSettlingOneByOne(benchmark::State& state) { settle(state, false, false); }
BENCHMARK(BoxesSettlingOneByOne)->Args({1000, 2})->Args({10000, 2})->Iterations(50)->Unit(benchmark::kMillisecond);
// The same on a plane for ground: Bullet's convex-plane test at every contact.
void BoxesSettlingOnPlane(benchmark::State& state) { settle(state, true); }
BENCHMARK(BoxesSettlingOnPlane)->Args({10000, 1})->Iterations(50)->Unit(benchmark::kMillisecond);

// The same first second stepped in Bullet alone, from the same start.
void BoxesSettlingBareBullet(benchmark::State& state) {
  BoxYard y(static_cast<int>(state.range(0)), false, static_cast<int>(state.range(1)));
  y.rt.frame(kStep);
  btDiscreteDynamicsWorld& bw = y.world().bulletWorld();
  for (auto _ : state) bw.stepSimulation(kStep, 0);
  state.counters["awake"] = y.awake();
}
BENCHMARK(BoxesSettlingBareBullet)->Args({10000, 1})->Args({10000, 2})->Iterations(50)->Unit(benchmark::kMillisecond);

// Once every box sleeps: nothing about them changes.
void asleep(benchmark::State& state, bool plane) {
  BoxYard y(static_cast<int>(state.range(0)), plane);
  for (int i = 0; i < 1000 && (i < 10 || y.awake() > 0); ++i) y.rt.frame(kStep);
  PhysicsWorld& world = y.world();
  world.setTiming(true);
  Shares shares;
  for (auto _ : state) {
    y.rt.frame(kStep);
    shares.add(world);
  }
  report(state, y, shares);
}
void BoxesAsleep(benchmark::State& state) { asleep(state, false); }
BENCHMARK(BoxesAsleep)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(200)->Unit(benchmark::kMillisecond);

void BoxesAsleepOnPlane(benchmark::State& state) { asleep(state, true); }
BENCHMARK(BoxesAsleepOnPlane)->Arg(10000)->Iterations(200)->Unit(benchmark::kMillisecond);

// The same sleeping yard stepped in Bullet alone.
void BoxesAsleepBareBullet(benchmark::State& state) {
  BoxYard y(static_cast<int>(state.range(0)));
  for (int i = 0; i < 1000 && (i < 10 || y.awake() > 0); ++i) y.rt.frame(kStep);
  btDiscreteDynamicsWorld& bw = y.world().bulletWorld();
  for (auto _ : state) bw.stepSimulation(kStep, 0);
  state.counters["awake"] = y.awake();
}
BENCHMARK(BoxesAsleepBareBullet)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace truck

BENCHMARK_MAIN();
