// Scenes with physics built in code for the physics tests: a runtime at a
// fixed step of 0.02 s, helpers for boxes, bodies and a journal of trigger
// calls.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/runtime.h"
#include "platform/physics/sphere_collider.h"

namespace truck::testing {

// Writes "<id> enter|stay|exit <other node>" for every trigger call.
class TriggerJournal : public GameScript {
 public:
  TriggerJournal(std::vector<std::string>* j, std::string i) : journal(j), id(std::move(i)) {}
  std::vector<std::string>* journal;
  std::string id;
  void onTriggerEnter(Collider& o) override { journal->push_back(id + " enter " + o.node().name()); }
  void onTriggerStay(Collider& o) override { journal->push_back(id + " stay " + o.node().name()); }
  void onTriggerExit(Collider& o) override { journal->push_back(id + " exit " + o.node().name()); }
};

struct PhysicsFixture : ::testing::Test {
  static constexpr float kStep = 0.02f;
  std::vector<std::string> journal;  // outlives the runtime
  Runtime rt;
  Scene* scene = nullptr;
  std::unique_ptr<Scene> pending;

  PhysicsFixture() {
    pending = std::make_unique<Scene>(rt, "Physics");
    scene = pending.get();
    scene->settings().fixedStep = kStep;
  }
  void begin() { rt.replaceScene(std::move(pending)); }
  // One frame of one fixed step.
  void step(int n = 1) { rt.frames(n, kStep); }
  PhysicsWorld& world() { return *scene->findSystem<PhysicsWorld>(); }

  SceneNode& node(std::string name, Vec3 pos = Vec3(0.f), SceneNode* parent = nullptr) {
    SceneNode& n = scene->createNode(std::move(name), parent);
    n.transform().setLocalPosition(pos);
    return n;
  }
  BoxCollider& box(SceneNode& n, Vec3 size = Vec3(1.f), bool trigger = false) {
    auto& c = n.add<BoxCollider>();
    c.setSize(size);
    c.setIsTrigger(trigger);
    return c;
  }
  RigidBody& body(SceneNode& n, bool kinematic = true, float mass = 1.f) {
    auto& b = n.add<RigidBody>();
    b.setIsKinematic(kinematic);
    b.setMass(mass);
    b.setUseGravity(!kinematic);
    return b;
  }
  TriggerJournal& listen(SceneNode& n, std::string id) { return n.add<TriggerJournal>(&journal, std::move(id)); }
  // The journal since the last call.
  std::vector<std::string> take() {
    auto out = std::move(journal);
    journal.clear();
    return out;
  }
};

}  // namespace truck::testing
