// Physics on several threads: the runtime's setting reaches each world, a
// world stepped on two threads comes out the same, bit for bit, every time
// it is run from the same start, and placing the moved bodies beside the
// trigger tests changes nothing of either.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "physics_fixture.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/runtime.h"

namespace truck {
namespace {

// Every placement's float bits, appended.
void appendBits(std::vector<uint32_t>& out, Vec3 p, Quat q) {
  for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    out.push_back(u);
  }
}

// Boxes dropped in a heap on a floor: rows that touch, so islands of many
// bodies form, and a second layer across them, so they push each other
// about as they settle. Returns every box's placement after the steps, as
// the raw bits of its floats.
struct Heap {
  std::vector<uint32_t> bits;
  int threads = 0;
};

Heap dropHeap(int threads, int steps) {
  Runtime::Options o;
  o.physicsThreads = threads;
  Runtime rt(std::move(o));
  auto s = std::make_unique<Scene>(rt, "Heap");
  s->settings().fixedStep = 0.02f;
  SceneNode& ground = s->createNode("Ground");
  ground.transform().setPosition(Vec3(0, -0.5f, 0));
  ground.add<BoxCollider>().setSize(Vec3(60, 1, 60));
  std::vector<SceneNode*> boxes;
  for (int layer = 0; layer < 2; ++layer)
    for (int i = 0; i < 150; ++i) {
      SceneNode& b = s->createNode("Box");
      float x = (i % 15) * 1.02f - 7.f, z = (i / 15) * 1.3f - 6.f;
      if (layer == 1) std::swap(x, z);
      b.transform().setPosition(Vec3(x, 0.6f + layer * 1.1f, z));
      b.transform().setRotation(glm::angleAxis(0.05f * (i % 7), glm::normalize(Vec3(1, 2, 3))));
      b.add<BoxCollider>().setSize(Vec3(1.f));
      b.add<RigidBody>().setMass(10.f + i % 5);
      boxes.push_back(&b);
    }
  rt.replaceScene(std::move(s));
  for (int i = 0; i < steps; ++i) rt.frame(0.02f);
  Heap h;
  h.threads = rt.scene().findSystem<PhysicsWorld>()->threads();
  for (SceneNode* b : boxes) appendBits(h.bits, b->transform().position(), b->transform().rotation());
  return h;
}

// A world takes no more threads than the machine has cores.
int cappedToCores(int threads) { return std::min(threads, std::max(1, int(std::thread::hardware_concurrency()))); }

TEST(PhysicsThreads, ARuntimeStepsOnOneThreadUnlessAskedForMore) {
  Runtime rt;
  EXPECT_EQ(rt.physicsThreads(), 1);
  Runtime::Options o;
  o.physicsThreads = 0;
  EXPECT_EQ(Runtime(std::move(o)).physicsThreads(), 1);
  EXPECT_GE(defaultPhysicsThreads(), 1);
  EXPECT_LE(defaultPhysicsThreads(), kDefaultPhysicsThreadsMax);
}

TEST(PhysicsThreads, TheSameStartGivesTheSameWorldEveryRunForAGivenThreadCount) {
  for (int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    Heap first = dropHeap(threads, 60);
    EXPECT_EQ(first.threads, cappedToCores(threads));
    for (int run = 0; run < 2; ++run) EXPECT_EQ(dropHeap(threads, 60).bits, first.bits) << "run " << run;
  }
}

// Bullet's threads belong to the process: a world on more threads in
// between changes nothing of the next world on fewer.
TEST(PhysicsThreads, AWorldOnMoreThreadsInBetweenLeavesTheNextOnFewerAsItWas) {
  Heap before = dropHeap(2, 30);
  EXPECT_EQ(dropHeap(3, 30).threads, cappedToCores(3));
  EXPECT_EQ(dropHeap(2, 30).bits, before.bits);
}

// Writes a box's place by hand now and then: the watches the write-back
// refreshed must see it.
class Nudger : public GameScript {
 public:
  int frames = 0;
  void fixedUpdate() override {
    if (++frames % 7 == 0) node().transform().setLocalPosition(node().transform().localPosition() + Vec3(0.01f, 0, 0));
  }
};

struct YardRun {
  std::vector<std::vector<uint32_t>> bits;  // each step's placements
  std::vector<std::string> journal;         // "<step> <call>"
  // Each step's subtree version of the yard and the scene's count of placements.
  std::vector<uint64_t> versions;
  int threads = 0;
};

// A heap of boxes under a turned and scaled parent, half inside a trigger,
// one carrying a trigger of its own and a body of its own below it, one
// moved by hand now and then.
YardRun runYard(bool sideBySide, int steps) {
  using testing::TriggerJournal;
  YardRun out;
  Runtime::Options o;
  o.physicsThreads = 2;
  Runtime rt(std::move(o));
  auto s = std::make_unique<Scene>(rt, "Yard");
  Scene& scene = *s;
  scene.settings().fixedStep = 0.02f;
  std::vector<std::string> lines;
  SceneNode& ground = scene.createNode("Ground");
  ground.transform().setPosition(Vec3(0, -0.5f, 0));
  ground.add<BoxCollider>().setSize(Vec3(80, 1, 80));
  SceneNode& zone = scene.createNode("Zone");
  zone.transform().setPosition(Vec3(-10.f, 2.f, 0));
  auto& zc = zone.add<BoxCollider>();
  zc.setSize(Vec3(20.f, 4.f, 40.f));
  zc.setIsTrigger(true);
  zone.add<TriggerJournal>(&lines, "zone");
  SceneNode& yard = scene.createNode("Yard");
  yard.transform().setPosition(Vec3(0.3f, 0.1f, -0.2f));
  yard.transform().setRotation(glm::angleAxis(0.4f, Vec3(0, 1, 0)));
  yard.transform().setLocalScale(Vec3(1.25f));
  std::vector<SceneNode*> all;
  for (int layer = 0; layer < 2; ++layer)
    for (int i = 0; i < 200; ++i) {
      SceneNode& b = scene.createNode("Box" + std::to_string(layer * 200 + i), &yard);
      float x = (i % 20) * 0.85f - 8.5f, z = (i / 20) * 1.1f - 5.5f;
      b.transform().setLocalPosition(Vec3(x, 0.45f + layer * 0.9f, z));
      b.transform().setLocalRotation(glm::angleAxis(0.07f * (i % 5), glm::normalize(Vec3(1, 2, 3))));
      b.add<BoxCollider>().setSize(Vec3(0.8f));
      b.add<RigidBody>().setMass(5.f + i % 3);
      all.push_back(&b);
    }
  SceneNode& carrier = *all[215];
  SceneNode& sensor = scene.createNode("Sensor", &carrier);
  auto& sc = sensor.add<SphereCollider>();
  sc.setRadius(1.5f);
  sc.setIsTrigger(true);
  sensor.add<TriggerJournal>(&lines, "sensor");
  SceneNode& rider = scene.createNode("Rider", &carrier);
  rider.transform().setLocalPosition(Vec3(0, 0.6f, 0));
  rider.add<BoxCollider>().setSize(Vec3(0.3f));
  rider.add<RigidBody>().setMass(1.f);
  all.push_back(&rider);
  all[390]->add<Nudger>();
  rt.replaceScene(std::move(s));
  PhysicsWorld& world = *scene.findSystem<PhysicsWorld>();
  world.setSideBySide(sideBySide);
  out.threads = world.threads();
  for (int i = 1; i <= steps; ++i) {
    rt.frame(0.02f);
    std::vector<uint32_t> bits;
    for (SceneNode* b : all) appendBits(bits, b->transform().position(), b->transform().rotation());
    out.bits.push_back(std::move(bits));
    for (auto& l : lines) out.journal.push_back(std::to_string(i) + " " + l);
    lines.clear();
    out.versions.push_back(yard.subtreeVersion());
    out.versions.push_back(scene.placementWrites());
  }
  return out;
}

TEST(PhysicsThreads, PlacingBodiesBesideTheTriggerTestsChangesNothing) {
  const int steps = 40;
  YardRun apart = runYard(false, steps);
  YardRun beside = runYard(true, steps);
  EXPECT_EQ(beside.threads, cappedToCores(2));
  ASSERT_EQ(beside.bits.size(), apart.bits.size());
  for (int i = 0; i < steps; ++i) ASSERT_EQ(beside.bits[i], apart.bits[i]) << "step " << i + 1;
  EXPECT_EQ(beside.journal, apart.journal);
  EXPECT_EQ(beside.versions, apart.versions);
  // The scene does what it is for: boxes settle across the trigger's face.
  auto count = [&](const std::string& what) {
    return std::count_if(apart.journal.begin(), apart.journal.end(),
                         [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  EXPECT_GT(count("zone enter"), 100);
  EXPECT_GT(count("sensor enter"), 0);
}

}  // namespace
}  // namespace truck
