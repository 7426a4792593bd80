// Physics on several threads: the runtime's setting reaches each world, and
// a world stepped on two threads comes out the same, bit for bit, every time
// it is run from the same start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/runtime.h"

namespace truck {
namespace {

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
  for (SceneNode* b : boxes) {
    Vec3 p = b->transform().position();
    Quat q = b->transform().rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) {
      uint32_t u;
      std::memcpy(&u, &f, sizeof u);
      h.bits.push_back(u);
    }
  }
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

}  // namespace
}  // namespace truck
