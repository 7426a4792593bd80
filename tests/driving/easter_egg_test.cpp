// Collecting eggs on real trigger overlaps with a kinematic truck.
#include <gtest/gtest.h>

#include "driving/easter_egg.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/runtime.h"
#include "platform/physics/sphere_collider.h"
#include "state/keys.h"

namespace truck {
namespace {

// Drives a kinematic truck into a trigger sphere carrying easterEgg and checks what the store, the
// panel and the time scale show afterwards. begin() builds the scene and hands it to the runtime,
// which owns the nodes from then on. The test then moves the truck by hand and calls frame() so
// that physics can notice the overlap.
struct EggFixture : ::testing::Test {
  Runtime rt;
  SceneNode* truck = nullptr;
  SceneNode* panel = nullptr;
  SceneNode* egg = nullptr;

  void begin(int colliders) {
    auto s = std::make_unique<Scene>(rt, "Career");
    truck = &s->createNode("TIR");
    truck->transform().setPosition({0, 0, -50});
    auto& b = truck->add<RigidBody>();
    b.setIsKinematic(true);
    b.setUseGravity(false);
    // The boxes are one unit deep and one apart, so three of them span z -0.5 to 2.5 and each
    // overlaps the sphere of radius 2 once the truck is at the origin.
    for (int i = 0; i < colliders; ++i) {
      SceneNode& part = s->createNode("Part", truck);
      part.transform().setLocalPosition({0, 0, static_cast<float>(i)});
      part.add<BoxCollider>().setSize({2, 2, 1});
    }
    panel = &s->createNode("EggsPanel");
    panel->setActive(false);
    egg = &s->createNode("Egg");
    auto& volume = egg->add<SphereCollider>();
    volume.setIsTrigger(true);
    volume.setRadius(2);
    egg->add<easterEgg>().eggsPanel = panel;
    rt.replaceScene(std::move(s));
    rt.frame(0.f);
  }
  void frame() { rt.frame(0.02f); }
};

TEST_F(EggFixture, ATruckOfSeveralCollidersCollectsOnceAndPauses) {
  // Starting from 2 tells one pickup (3) from one per collider (5).
  rt.store().setInt(keys::kEasterEgg, 2);
  begin(3);
  truck->transform().setPosition({0, 0, 0});
  frame();
  EXPECT_EQ(rt.store().getInt(keys::kEasterEgg), 3);
  EXPECT_EQ(rt.store().getInt(keys::kEasterControl), 2);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_FLOAT_EQ(rt.timeScale(), 0.f);

  // Paused: no step runs, so leaving is only seen once the game resumes.
  truck->transform().setPosition({0, 0, -50});
  frame();
  EXPECT_EQ(rt.store().getInt(keys::kEasterControl), 2);
  rt.setTimeScale(1.f);
  frame();
  EXPECT_EQ(rt.store().getInt(keys::kEasterControl), 0);
  EXPECT_EQ(rt.scene().findNode("/Egg"), nullptr);
  EXPECT_EQ(rt.store().getInt(keys::kEasterEgg), 3);
}

}  // namespace
}  // namespace truck
