// The pump on real trigger overlaps: a kinematic truck placed into a pump's
// volume is served once per physics step of 0.03 s.
#include <gtest/gtest.h>

#include "driving/fuel_station.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {
namespace {

// Parks a kinematic truck inside a pump's trigger box and checks how the tank, the pump's running
// charge and the purse in the store move together. The constructor builds a scene and keeps it in
// pending, so a test can still add nodes before begin() sets purse and tank and enters it. After
// that driveIn() and driveOut() only place a body, and steps() runs the frames in which physics
// notices. A served step adds 0.03 to the tank and takes 0.12 from pump->money.
constexpr float kStep = 0.03f;

struct PumpFixture : ::testing::Test {
  Runtime rt;
  Scene* scene = nullptr;
  SceneNode* truck = nullptr;
  VehicleRig* rig = nullptr;
  FuelStation* pump = nullptr;
  std::unique_ptr<Scene> pending;

  PumpFixture() { build(); }
  // The truck away from the pump, the pump at the origin.
  void build() {
    pending = std::make_unique<Scene>(rt, "Pump");
    scene = pending.get();
    scene->settings().fixedStep = kStep;
    truck = &body("TIR", {0, 0, -50});
    rig = &truck->add<VehicleRig>();
    SceneNode& p = scene->createNode("Pump");
    auto& volume = p.add<BoxCollider>();
    volume.setIsTrigger(true);
    volume.setSize({6, 4, 6});
    pump = &p.add<FuelStation>();
  }
  // A kinematic body with one box, away from the pump.
  SceneNode& body(const char* name, Vec3 at) {
    SceneNode& n = scene->createNode(name);
    n.transform().setPosition(at);
    auto& b = n.add<RigidBody>();
    b.setIsKinematic(true);
    b.setUseGravity(false);
    n.add<BoxCollider>().setSize({2, 2, 4});
    return n;
  }
  // Gives pending away, so it is null afterwards and another begin() in the same test needs
  // build() first.
  void begin(int money, float tank) {
    rt.store().setInt(keys::kTotalMoney, money);
    rig->fuel = tank;
    rt.replaceScene(std::move(pending));
    rt.frame(0.f);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) rt.frame(kStep);
  }
  void driveIn(SceneNode& n) { n.transform().setPosition({0, 0, 0}); }
  void driveOut(SceneNode& n) { n.transform().setPosition({0, 0, -50}); }
  int purse() { return rt.store().getInt(keys::kTotalMoney); }
};

TEST_F(PumpFixture, SettlesFourMoneyOnTheSeventeenthStep) {
  begin(100, 20.f);
  driveIn(*truck);
  // Sixteen steps owe 16 * 0.12 = 1.92 and leave the purse alone. The seventeenth would make it
  // 2.04; that step settles, taking 4 and clearing the charge.
  steps(16);
  EXPECT_NEAR(pump->money, -1.92f, 1e-4f);
  EXPECT_EQ(purse(), 100);
  steps(1);
  EXPECT_FLOAT_EQ(pump->money, 0.f);
  EXPECT_EQ(purse(), 96);
  EXPECT_NEAR(rig->fuel, 20.51f, 1e-4f);
  EXPECT_EQ(pump->targetVehicle.get(), rig);
}

TEST_F(PumpFixture, FillsUpToTheFirstStepThatReachesAFullTank) {
  struct Case {
    float tank;
    float low, high;  // where the tank ends
  };
  // From 99.9 the tank goes 99.93, 99.96, 99.99, 100.02 and then stops, so the overshoot stays
  // within one step. Tanks already at 100 or above are left as they are.
  for (Case c : {Case{99.9f, 100.f, 100.f + kStep}, Case{99.99f, 100.02f - 1e-4f, 100.02f + 1e-4f},
                 Case{100.f, 100.f, 100.f}, Case{120.f, 120.f, 120.f}}) {
    SCOPED_TRACE(c.tank);
    // Only the first case finds the constructor's scene still pending. build() also points truck,
    // rig and pump at the new scene's objects.
    if (!pending) build();
    begin(1000, c.tank);
    driveIn(*truck);
    steps(20);
    EXPECT_GE(rig->fuel, c.low);
    EXPECT_LE(rig->fuel, c.high);
    if (c.tank >= 100.f) {
      EXPECT_FLOAT_EQ(pump->money, 0.f);
    }
  }
}

TEST_F(PumpFixture, WithOneMoneyPoursUntilTheFirstSettlementThenStops) {
  begin(1, 0.f);
  driveIn(*truck);
  steps(17);
  // The settlement takes its 4 even from a purse of 1. With the purse below zero, the next 30
  // steps neither pour nor charge.
  EXPECT_EQ(purse(), -3);
  EXPECT_NEAR(rig->fuel, 0.51f, 1e-4f);
  steps(30);
  EXPECT_EQ(purse(), -3);
  EXPECT_NEAR(rig->fuel, 0.51f, 1e-4f);
  EXPECT_FLOAT_EQ(pump->money, 0.f);
}

TEST_F(PumpFixture, OwedChargeStaysAcrossVisits) {
  begin(100, 20.f);
  driveIn(*truck);
  steps(10);
  driveOut(*truck);
  steps(1);
  EXPECT_FALSE(pump->targetVehicle);
  EXPECT_NEAR(pump->money, -1.2f, 1e-4f);
  EXPECT_EQ(purse(), 100);
  // The second visit adds 7 * 0.12 = 0.84 to the 1.2 still owed, so the settlement again falls on
  // the seventeenth served step.
  driveIn(*truck);
  steps(7);
  EXPECT_EQ(purse(), 96);
  EXPECT_FLOAT_EQ(pump->money, 0.f);
}

TEST_F(PumpFixture, ManyCollidersOfOneTruckPourOncePerStep) {
  // With the truck's own box, three colliders of one body now overlap the pump. Ten steps must
  // still pour 0.3, not 0.9.
  for (float x : {-0.5f, 0.5f}) {
    SceneNode& part = scene->createNode("Part", truck);
    part.transform().setLocalPosition({x, 0, 0});
    part.add<BoxCollider>().setSize({1, 1, 1});
  }
  begin(100, 20.f);
  driveIn(*truck);
  steps(10);
  EXPECT_NEAR(rig->fuel, 20.3f, 1e-4f);
  EXPECT_NEAR(pump->money, -1.2f, 1e-4f);
}

TEST_F(PumpFixture, OnlyALeavingVehicleClearsTheTarget) {
  SceneNode& crate = body("Crate", {0, 0, 50});
  begin(100, 20.f);
  driveIn(crate);
  steps(5);
  EXPECT_FALSE(pump->targetVehicle) << "a body without a rig is not refuelled";
  EXPECT_FLOAT_EQ(pump->money, 0.f);
  driveIn(*truck);
  steps(1);
  EXPECT_EQ(pump->targetVehicle.get(), rig);
  driveOut(crate);
  steps(1);
  EXPECT_EQ(pump->targetVehicle.get(), rig);
  driveOut(*truck);
  steps(1);
  EXPECT_FALSE(pump->targetVehicle);
}

TEST_F(PumpFixture, MoneySaveSettlesWhateverIsOwed) {
  begin(100, 20.f);
  driveIn(*truck);
  // Still short of the point where the pump settles by itself, so the 2 taken here comes from the
  // direct call. The second call finds nothing owed.
  steps(13);  // -1.56 owed
  pump->moneySave();
  EXPECT_EQ(purse(), 98);
  EXPECT_FLOAT_EQ(pump->money, 0.f);
  pump->moneySave();
  EXPECT_EQ(purse(), 98);
}

}  // namespace
}  // namespace truck
