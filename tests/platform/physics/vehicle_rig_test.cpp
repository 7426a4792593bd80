// The truck's rig on its wheels: drive and fuel, steering, brakes, gears,
// lights, and a trailer coupled at run time.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "physics_fixture.h"
#include "platform/physics/joint.h"
#include "platform/physics/speedometer.h"
#include "platform/ui/text_label.h"
#include "platform/physics/trailer_behaviour.h"
#include "platform/physics/vehicle_light.h"
#include "platform/physics/vehicle_rig.h"
#include "platform/physics/physics_state.h"
#include "platform/physics/wheel_collider.h"
#include "platform/physics/wheel_lanes.h"
#include "platform/physics/wheel_raycaster.h"
#include "platform/physics/wheel_vehicle.h"

namespace truck {
namespace {

// A test calls ground and makeTruck, adjusts the rig, then calls begin; after that drive sets the
// controls and seconds lets them act. The pointers are null until makeTruck has run.
struct Rig : testing::PhysicsFixture {
  SceneNode* truck = nullptr;
  RigidBody* truckBody = nullptr;
  VehicleRig* rig = nullptr;
  // Filled front to back, the -x side first: 0 and 1 are the steered front wheels, 2 to 5 the rear
  // ones. Tests rely on these indices.
  std::vector<WheelCollider*> wheels;

  void ground() {
    // The box is 1 high with its centre at -0.5, so the road surface lies at y = 0.
    SceneNode& g = node("Ground", Vec3(0, -0.5f, 0));
    box(g, Vec3(2000, 1, 2000));
  }
  // An 8 t truck on six wheels: two steered at the front, four driven at the back.
  void makeTruck(Vec3 at = Vec3(0, 0.7f, 0)) {
    truck = &node("Truck", at);
    truckBody = &body(*truck, false, 8000.f);
    truckBody->setCenterOfMass(Vec3(0, -0.2f, 0));
    auto& chassis = box(*truck, Vec3(2.4f, 0.8f, 7.f));
    // The box is lifted clear of the wheels: with the node at 0.7 its underside is at 0.7 + 0.6 -
    // 0.4 = 0.9, while the centre of mass sits at 0.5.
    chassis.setCenter(Vec3(0, 0.6f, 0));
    rig = &truck->add<VehicleRig>();
    for (float z : {2.5f, -1.5f, -2.8f})
      for (float x : {-1.1f, 1.1f}) {
        SceneNode& w = node("Wheel", Vec3(x, 0, z), truck);
        wheels.push_back(&w.add<WheelCollider>());
      }
  }
  // Sets all three axes at once, and they hold until the next call. An argument left out is zero,
  // so drive(-1) also straightens the wheels and lets go of the handbrake.
  void drive(float vertical, float horizontal = 0, float handbrake = 0) {
    rt.input().setAxis("Vertical", vertical);
    rt.input().setAxis("Horizontal", horizontal);
    rt.input().setAxis("Handbrake", handbrake);
  }
  // Rounded, because a quotient a hair under a whole number would lose a step if it were cut off.
  void seconds(float s) { step(static_cast<int>(std::lround(s / kStep))); }
};

TEST_F(Rig, StandingOnItsWheelsItRestsAndBurnsNothing) {
  ground();
  makeTruck();
  begin();
  seconds(2);
  for (WheelCollider* w : wheels) EXPECT_TRUE(w->isGrounded());
  EXPECT_NEAR(rig->speed(), 0.f, 0.5f);
  // Compared exactly: with no throttle not even a trace of fuel may go.
  EXPECT_EQ(rig->fuel, 100.f);
  // Springs carry it: the chassis box stays off the ground.
  EXPECT_GT(truck->transform().position().y, 0.3f);
}

TEST_F(Rig, ThrottleGainsSpeedAndBurnsFuelInProportion) {
  ground();
  makeTruck();
  rig->fuelPerSecond = 2.f;
  begin();
  // A second to settle on the springs. Nothing is burnt in it, so the fuel sum below counts only
  // the three seconds of throttle.
  seconds(1);
  drive(1);
  seconds(3);
  EXPECT_GT(rig->speed(), 15.f);
  EXPECT_GT(truck->transform().position().z, 5.f);
  EXPECT_NEAR(truck->transform().position().x, 0.f, 0.2f);
  // Full throttle for 3 s at 2 a second leaves 94.
  EXPECT_NEAR(rig->fuel, 100.f - 2.f * 3.f, 0.05f);
  EXPECT_EQ(rig->drive(), 1.f);
  EXPECT_GE(rig->gear(), 1);

  // Half throttle burns at half the rate.
  float before = rig->fuel;
  // Half of 2 a second, over one second, is 1.
  drive(0.5f);
  seconds(1);
  EXPECT_NEAR(before - rig->fuel, 1.f, 0.05f);
}

TEST_F(Rig, AnEmptyTankNeitherBurnsNorPushes) {
  ground();
  makeTruck();
  begin();
  seconds(1);
  drive(1);
  seconds(2);
  float speed = rig->speed();
  ASSERT_GT(speed, 5.f);
  // Emptied while the throttle is still held down, so a drive of 0 can only come from the tank and
  // the loss of speed from coasting.
  rig->fuel = 0.f;
  seconds(2);
  EXPECT_EQ(rig->fuel, 0.f);
  EXPECT_EQ(rig->drive(), 0.f);
  EXPECT_LT(rig->speed(), speed);
  // From a standstill it does not move off either.
  drive(0, 0, 1);
  seconds(5);
  // The truck must really be standing here, or leftover rolling would pass for a push in the check
  // of z below.
  ASSERT_NEAR(rig->speed(), 0.f, 0.1f);
  drive(1);
  float z = truck->transform().position().z;
  seconds(2);
  EXPECT_NEAR(truck->transform().position().z, z, 0.05f);
}

TEST_F(Rig, TheTankRunsDryWhileDriving) {
  ground();
  makeTruck();
  // At 1 a second the tank is dry after half a second. The remaining 1.5 s show that fuel stops at
  // exactly zero and does not go negative.
  rig->fuel = 0.5f;
  rig->fuelPerSecond = 1.f;
  begin();
  drive(1);
  seconds(2);
  EXPECT_EQ(rig->fuel, 0.f);
  EXPECT_EQ(rig->drive(), 0.f);
}

TEST_F(Rig, SteeringRightTurnsItToTheRight) {
  ground();
  makeTruck();
  begin();
  seconds(1);
  drive(1, 1);
  seconds(4);
  Vec3 e = truck->transform().eulerAngles();
  EXPECT_GT(truck->transform().position().x, 1.f);
  // Both bounds are needed: a slight left turn given as 350 degrees would pass the lower one
  // alone.
  EXPECT_GT(e.y, 10.f);
  EXPECT_LT(e.y, 180.f);
  // After four seconds of full steering the front wheel has reached its limit, however gradually
  // it got there.
  EXPECT_NEAR(wheels[0]->steerAngle, rig->maxSteer, 1e-4f);
}

TEST_F(Rig, PullingBackBrakesThenReverses) {
  ground();
  makeTruck();
  begin();
  seconds(1);
  drive(1);
  seconds(3);
  float fast = rig->speed();
  // One axis does both jobs: while the truck rolls forward -1 brakes, and once it has all but
  // stopped the same -1 backs it up. Half a second in it is still braking; five seconds later it
  // is in reverse.
  drive(-1);
  seconds(0.5f);
  EXPECT_TRUE(rig->braking());
  EXPECT_LT(rig->speed(), fast - 5.f);
  seconds(5);
  EXPECT_LT(rig->speed(), -2.f);
  EXPECT_EQ(rig->gear(), -1);
  EXPECT_TRUE(rig->reversing());
  // Reverse speed is negative, so the limit is a lower bound, with 1 allowed for overshoot.
  EXPECT_GE(rig->speed(), -rig->maxReverseSpeed - 1.f);
}

TEST_F(Rig, TopSpeedIsNotPassedAndGearsChangeOnTheWay) {
  ground();
  makeTruck();
  rig->topSpeed = 30.f;
  begin();
  drive(1);
  int highest = 0;
  for (int i = 0; i < 1000; ++i) {
    step();
    // The gear is read after each step and the highest kept, so the check holds even if the rig
    // has shifted down again by the end.
    highest = std::max(highest, rig->gear());
  }
  EXPECT_LT(rig->speed(), 31.f);
  EXPECT_GT(rig->speed(), 25.f);
  // Forward gears count from 1, so the top one equals the number of ratios.
  EXPECT_EQ(highest, static_cast<int>(rig->gearRatios.size()));
}

TEST_F(Rig, HandbrakeHoldsTheRearWheels) {
  ground();
  makeTruck();
  begin();
  seconds(1);
  drive(0, 0, 1);
  step();
  EXPECT_TRUE(rig->braking());
  // Only wheels 2 to 5, the rear four, are looked at; one step is enough for the brake to reach
  // them.
  for (int i = 2; i < 6; ++i) EXPECT_GT(wheels[i]->brakeForce, 0.f);
}

TEST_F(Rig, AKinematicTruckIsPlacedByHandAndNeverDriven) {
  ground();
  makeTruck();
  // Set before begin, so the truck is never simulated, not even for one step.
  truckBody->setIsKinematic(true);
  begin();
  drive(1);
  seconds(1);
  EXPECT_EQ(rig->fuel, 100.f);
  // Exact equality, as nothing may move it: a simulated body would have sunk on its springs or
  // rolled off under the held throttle.
  EXPECT_EQ(truck->transform().position(), Vec3(0, 0.7f, 0));
  truck->transform().setPosition(Vec3(1000, 5, 1000));
  step();
  // Left hanging at y = 5, it neither falls nor is pulled back to where it was.
  EXPECT_EQ(truck->transform().position(), Vec3(1000, 5, 1000));
  EXPECT_EQ(rig->fuel, 100.f);
}

TEST_F(Rig, LightsFollowTheRig) {
  ground();
  makeTruck();
  auto& head = node("Head", Vec3(0, 0.5f, 3.5f), truck).add<VehicleLight>();
  auto& brake = node("Brake", Vec3(0, 0.5f, -3.5f), truck).add<VehicleLight>();
  // The other light keeps its default kind, which follows lightsOn; this one follows braking.
  brake.lightType = VehicleLightKind::Brake;
  begin();
  step();
  EXPECT_FALSE(head.isLit());
  EXPECT_FALSE(brake.isLit());
  rig->lightsOn = true;
  // The handbrake counts as braking, so it lights the brake light without the pedal axis.
  drive(0, 0, 1);
  step();
  EXPECT_TRUE(head.isLit());
  EXPECT_TRUE(brake.isLit());
  brake.setEnabled(false);
  // No step in between: isLit has to take the switch into account at once, not at the next update.
  EXPECT_FALSE(brake.isLit());
}

TEST_F(Rig, TheSpeedometerShowsTheDrivenTrucksSpeedAndGear) {
  ground();
  makeTruck();
  SceneNode& hud = node("Speedometer");
  auto& speed = node("Speed", Vec3(0.f), &hud).add<TextLabel>();
  auto& gear = node("Gear", Vec3(0.f), &hud).add<TextLabel>();
  auto& meter = hud.add<Speedometer>();  // no rig named: the one driven
  meter.speedText = &speed;
  meter.gearText = &gear;
  begin();
  seconds(1);
  // The text is a rounded whole number, so the small wobble of a truck settling on its springs
  // still reads 0.
  EXPECT_EQ(speed.text, "0 km/h");
  EXPECT_EQ(gear.text, "1");
  drive(1);
  seconds(6);
  // Makes sure the gear has left 1; otherwise a label never updated since the start would pass.
  ASSERT_GT(rig->gear(), 1);
  EXPECT_EQ(speed.text, std::to_string(std::lround(rig->speed())) + " km/h");
  EXPECT_EQ(gear.text, std::to_string(rig->gear()));
  drive(-1);
  seconds(8);
  ASSERT_LT(rig->speed(), -2.f);
  // Backing up, the meter shows the size of the speed without its sign, and R stands in for gear
  // -1.
  EXPECT_EQ(speed.text, std::to_string(std::lround(-rig->speed())) + " km/h");
  EXPECT_EQ(gear.text, "R");
}

// The driven vehicle is the first active, enabled rig in scene order, as
// the tree stands now: switched off, destroyed or newly added.
TEST(DrivenRig, FollowsTheTreeAsItChanges) {
  Runtime rt;
  Scene& s = rt.scene();
  SceneNode& a = s.createNode("A");
  SceneNode& b = s.createNode("B");
  VehicleRig& first = a.add<VehicleRig>();
  // Only the first rig exists at this point; the second joins a scene already running.
  s.begin();
  EXPECT_EQ(VehicleRig::driven(s), &first);
  VehicleRig& second = b.add<VehicleRig>();
  // Being added later does not win: A still comes before B in the tree.
  EXPECT_EQ(VehicleRig::driven(s), &first);
  a.setActive(false);
  EXPECT_EQ(VehicleRig::driven(s), &second);
  second.setEnabled(false);
  // With A inactive and the second rig disabled no candidate is left, and the answer is null
  // rather than the last one driven.
  EXPECT_EQ(VehicleRig::driven(s), nullptr);
  second.setEnabled(true);
  a.setActive(true);
  // A is switched back on first, so it would be the answer again if it were not destroyed.
  // Destruction is carried out by processDestroyed.
  s.destroy(a);
  s.processDestroyed();
  EXPECT_EQ(VehicleRig::driven(s), &second);
  Runtime other;
  // The question is asked of one scene: the rig still running in the first runtime must not turn
  // up in another.
  EXPECT_EQ(VehicleRig::driven(other.scene()), nullptr);
}

// Adds a trailer to the truck's world. makeTruck has to come before couple, which hands over the
// rig and the truck's body; makeTrailer builds the trailer uncoupled.
struct Towing : Rig {
  SceneNode* trailer = nullptr;
  Joint* joint = nullptr;
  TrailerBehaviour* behaviour = nullptr;
  std::vector<WheelCollider*> trailerWheels;
  std::vector<SceneNode*> trailerModels;

  // Not to be used once couple has run, since that destroys it.
  SceneNode* stand = nullptr;

  // A 3 t trailer on two rear wheels, its nose on a stand and its joint at
  // the front, just behind the truck's rear.
  void makeTrailer() {
    trailer = &node("Trailer", Vec3(0, 0.85f, -8.f));
    body(*trailer, false, 3000.f);
    auto& b = box(*trailer, Vec3(2.4f, 1.f, 8.f));
    b.setCenter(Vec3(0, 0.6f, 0));
    joint = &trailer->add<Joint>();
    // In the world this is z = -8 + 4.3 = -3.7, or 0.2 behind the chassis, which ends at -3.5.
    joint->anchor = Vec3(0, 0.3f, 4.3f);
    behaviour = &trailer->add<TrailerBehaviour>();
    // Off until couple turns it on, so that an uncoupled trailer rolls or stands by its wheels
    // alone.
    behaviour->setEnabled(false);
    for (float x : {-1.1f, 1.1f}) {
      SceneNode& w = node("TrailerWheel", Vec3(x, 0, -2.5f), trailer);
      auto& wc = w.add<WheelCollider>();
      wc.suspensionDistance = 0.45f;
      trailerWheels.push_back(&wc);
      // The drawn tyre is a node apart from the collider. It starts 0.3 lower and is moved by the
      // rig once both lists have been handed over.
      trailerModels.push_back(&node("TyreModel", Vec3(x, -0.3f, -2.5f), trailer));
    }
    stand = &node("Stand", Vec3(0, 0, -4.5f));
    // Its top is at 1.9 / 2 = 0.95, just where the trailer box's underside is: 0.85 + 0.6 - 0.5.
    // The nose therefore starts level, without a drop.
    box(*stand, Vec3(1.f, 1.9f, 1.f));
  }
  // What the game's coupling does, and the stand goes up.
  void couple() {
    behaviour->setEnabled(true);
    std::vector<Link<SceneNode>> models(trailerModels.begin(), trailerModels.end());
    std::vector<Link<WheelCollider>> colliders(trailerWheels.begin(), trailerWheels.end());
    // The two lists go in pairs by index: model i is drawn at collider i, so both must be filled
    // in the same order.
    rig->setExtraRearWheels(models, colliders);
    joint->setConnectedBody(truckBody);
    scene->destroy(*stand);
  }
  // Where the trailer's anchor is, seen from the truck.
  Vec3 hitchInTruck() {
    // Goes from the trailer's space to the world and on to the truck's. While the joint holds, the
    // result stays the same however the two drive or turn, so a change in it measures how far the
    // coupling gives.
    return truck->transform().inverseTransformPoint(trailer->transform().transformPoint(joint->anchor));
  }
};

TEST_F(Towing, AnUncoupledTrailerStaysBehind) {
  ground();
  makeTruck();
  makeTrailer();
  begin();
  seconds(1);
  drive(1);
  seconds(3);
  EXPECT_GT(truck->transform().position().z, 5.f);
  // The trailer has its joint but no connected body, so the truck leaves without it.
  EXPECT_NEAR(trailer->transform().position().z, -8.f, 0.1f);
}

TEST_F(Towing, ATrailerCoupledAtRunTimeFollowsTheTruck) {
  ground();
  makeTruck();
  makeTrailer();
  begin();
  seconds(1);
  // Taken after settling and before coupling, as the place the joint has to keep.
  Vec3 hitchBefore = hitchInTruck();
  couple();
  step();
  EXPECT_TRUE(joint->isConnected());
  // Nobody passes the rig to the behaviour; it has to find it through the joint's connected body.
  EXPECT_EQ(behaviour->towingRig(), rig);
  EXPECT_EQ(rig->extraRearWheelCount(), 2u);
  drive(1, 0.3f);
  seconds(5);
  EXPECT_GT(truck->transform().position().z, 10.f);
  EXPECT_GT(trailer->transform().position().z, 2.f);
  // The whole pull of 3 t, on a bend, may shift the hitch by less than 10 cm.
  EXPECT_LT(glm::length(hitchInTruck() - hitchBefore), 0.1f);
  // The rig draws the trailer's wheels where they run.
  for (size_t i = 0; i < trailerWheels.size(); ++i) {
    EXPECT_TRUE(trailerWheels[i]->isGrounded());
    EXPECT_LT(glm::distance(trailerModels[i]->transform().position(), trailerWheels[i]->wheelPosition()), 1e-3f);
  }
  // Braking brakes the trailer's wheels too.
  drive(-1);
  step();
  EXPECT_GT(trailerWheels[0]->brakeForce, 0.f);
}

TEST_F(Towing, AStandingTrailerHoldsItsParkingBrake) {
  ground();
  makeTruck();
  makeTrailer();
  begin();
  step();
  EXPECT_EQ(trailerWheels[0]->brakeForce, 0.f);  // switched off: does nothing
  behaviour->setEnabled(true);
  step();
  // Enabled but not coupled, it finds no rig to follow and puts the brake on by itself.
  EXPECT_GT(trailerWheels[0]->brakeForce, 0.f);
  EXPECT_EQ(behaviour->towingRig(), nullptr);
}


// Our vehicle against Bullet's own, each in a world of its own built alike:
// Bullet's steps every wheel ray through a full walk of the broadphase,
// ours shares one walk between them and works out less of each wheel's
// transform. Every float the step leaves must be the same, step by step.
struct Ground {
  // Shown in the trace of a failing run. The table below fills these fields by position, so their
  // order matters.
  const char* name;
  bool gap = false;         // the road stops and starts again further on
  bool bumps = false;       // a ramp, a kerb, a ball, two boxes in one place
  bool looseBox = false;    // a crate lying in the way
  bool linkedBox = false;   // ... that the wheels pass through, as if towed
  bool compound = false;    // the road one body of two boxes
  float steer = 0.f;        // radians at the front wheels, swung to and fro
};

// One world with a vehicle in it. Two twins built from the same Ground differ only in the vehicle
// class; road, crate, tuning and raycaster are alike, so a difference in state comes from the
// vehicle.
class Twin {
 public:
  Twin(const Ground& g, bool ours) {
    world.setGravity(btVector3(0, -9.81f, 0));
    // Only active bodies get their bounds refreshed in a step. The static road keeps those from
    // when it was added, so each body must be in place before it enters the world.
    world.setForceUpdateAllAabbs(false);
    // Adds one piece of road: a static body of its own, or a child of the one shared compound
    // shape, which the first call creates.
    auto road = [&](btVector3 half, btVector3 at, btQuaternion turn = btQuaternion::getIdentity()) {
      if (g.compound) {
        if (!roadShape) roadShape = addShape<btCompoundShape>();
        roadShape->addChildShape(btTransform(turn, at), addShape<btBoxShape>(half));
      } else {
        addBody(addShape<btBoxShape>(half), 0.f, btTransform(turn, at));
      }
    };
    if (g.gap) {
      road({10, 0.5f, 30}, {0, -0.5f, 20});
      road({10, 0.5f, 30}, {0, -0.5f, 55.5f});  // a gap of 5.5 m
      road({10, 0.5f, 30}, {0, -2.5f, 86});     // then a drop
    } else {
      road({50, 0.5f, 100}, {0, -0.5f, 50});
    }
    if (g.bumps) {
      // Turned by -0.12 about x, the far end goes up: its top climbs from about 0.02 at the near
      // end to about 0.98.
      road({3, 0.5f, 4}, {1.f, 0.f, 14}, btQuaternion(btVector3(1, 0, 0), -0.12f));  // a ramp
      road({0.8f, 0.12f, 6}, {-1.2f, 0.12f, 22});                                   // a kerb on the left
      // Two boxes in one place give a wheel ray two equally near hits, so both vehicles must
      // settle the tie alike.
      road({0.8f, 0.12f, 6}, {-1.2f, 0.12f, 22});                                   // and its twin
      // Sunk to -0.9 with a radius of 1.2, the ball shows as a bump 0.3 high.
      addBody(addShape<btSphereShape>(1.2f), 0.f, btTransform(btQuaternion::getIdentity(), {1.4f, -0.9f, 30}));
    }
    // Added only after every piece is in, because the bounds of a static body are not worked out
    // again while stepping.
    if (roadShape) addBody(roadShape, 0.f, btTransform::getIdentity());
    if (g.looseBox || g.linkedBox) {
      auto* shape = addShape<btBoxShape>(btVector3(0.6f, 0.25f, 0.6f));
      btVector3 inertia;
      shape->calculateLocalInertia(40.f, inertia);
      crate.rb = std::make_unique<btRigidBody>(40.f, nullptr, shape, inertia);
      // Half its height above the road, so it rests there at the start, in line with the wheels at
      // x = 1.1.
      crate.rb->setWorldTransform(btTransform(btQuaternion::getIdentity(), {1.1f, 0.25f, 9}));
      world.addRigidBody(crate.rb.get());
      // Links to a member of this same object, so a Twin has to stay where it was built and must
      // not be copied or moved.
      if (g.linkedBox) self.linked.push_back(&crate);
    }

    auto* chassisShape = addShape<btCompoundShape>();
    // Bullet takes a body's origin as its centre of mass. Lifting the box 0.8 inside a compound
    // leaves the mass low, under the chassis.
    chassisShape->addChildShape(btTransform(btQuaternion::getIdentity(), {0, 0.8f, 0}),
                                addShape<btBoxShape>(btVector3(1.2f, 0.4f, 3.5f)));
    btVector3 inertia;
    chassisShape->calculateLocalInertia(8000.f, inertia);
    self.rb = std::make_unique<btRigidBody>(8000.f, nullptr, chassisShape, inertia);
    self.rb->setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, 0.9f, 0}));
    // A body at rest would otherwise fall asleep, and the engine force would then no longer move
    // it.
    self.rb->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(self.rb.get());

    // Both kinds of vehicle cast through the same raycaster class, so the rays' filtering cannot
    // account for a difference.
    raycaster = std::make_unique<WheelRaycaster>(world, self);
    if (ours) vehicle = std::make_unique<WheelVehicle>(self.rb.get(), *raycaster);
    else vehicle = std::make_unique<btRaycastVehicle>(btRaycastVehicle::btVehicleTuning(), self.rb.get(), raycaster.get());
    // Right is x, up is y and forward is z.
    vehicle->setCoordinateSystem(0, 1, 2);
    for (float z : {2.5f, -1.5f, -2.8f})
      for (float x : {-1.1f, 1.1f}) {
        btRaycastVehicle::btVehicleTuning t;
        t.m_suspensionStiffness = 35.f;
        t.m_suspensionCompression = t.m_suspensionDamping = 4.5f;
        t.m_maxSuspensionTravelCm = 30.f;
        t.m_frictionSlip = 1.2f;
        // So large that the suspension force is in effect never capped.
        t.m_maxSuspensionForce = 1e12f;
        // The ray points down and the axle along -x; 0.3 is the spring's rest length and 0.55 the
        // wheel's radius. Wheels with z > 0 are marked as front wheels.
        vehicle->addWheel({x, 0, z}, {0, -1, 0}, {-1, 0, 0}, 0.3f, 0.55f, t, z > 0).m_rollInfluence = 0.1f;
      }
    // As an action the vehicle is updated by the world inside each stepSimulation, so step never
    // updates it directly.
    world.addAction(vehicle.get());
  }
  ~Twin() {
    // Everything is taken out of the world by hand, since the members declared after the world are
    // destroyed before it and it would be left with dangling pointers.
    world.removeAction(vehicle.get());
    world.removeRigidBody(self.rb.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    if (crate.rb) world.removeRigidBody(crate.rb.get());
  }

  // Drives on: throttle, then braking, then backing; the steering swings.
  void step(int i, float steer) {
    // At 0.02 s a step this is 6 s of throttle, 2.4 s of braking and, in a run of 600 steps, 3.6 s
    // of backing.
    float engine = i < 300 ? 16000.f : i < 420 ? 0.f : -9000.f;
    float brake = i >= 300 && i < 420 ? 400.f : 0.f;
    for (int w = 0; w < vehicle->getNumWheels(); ++w) {
      vehicle->applyEngineForce(w >= 2 ? engine : 0.f, w);
      vehicle->setBrake(brake, w);
      // Held a while at each of a few angles, then swung on.
      vehicle->setSteeringValue(w < 2 ? steer * std::round(std::sin(i * 0.02f) * 4.f) / 4.f : 0.f, w);
    }
    // With zero substeps allowed Bullet takes one step of exactly the time given, with nothing
    // carried over or interpolated.
    world.stepSimulation(0.02f, 0, 0.02f);
  }

  // Every float the step leaves in the chassis, the crate and the wheels.
  std::vector<uint32_t> state() const {
    std::vector<float> f;
    auto vec = [&](const btVector3& v) { f.insert(f.end(), {v.x(), v.y(), v.z()}); };
    auto body = [&](const btRigidBody& b) {
      const btTransform& t = b.getWorldTransform();
      // Three numbers a row: the fourth lane of a btVector3 is padding and is not compared.
      for (int r = 0; r < 3; ++r) vec(t.getBasis()[r]);
      vec(t.getOrigin());
      vec(b.getLinearVelocity());
      vec(b.getAngularVelocity());
    };
    body(*self.rb);
    if (crate.rb) body(*crate.rb);
    for (int w = 0; w < vehicle->getNumWheels(); ++w) {
      const btWheelInfo& info = vehicle->getWheelInfo(w);
      vec(info.m_raycastInfo.m_contactPointWS);
      vec(info.m_raycastInfo.m_contactNormalWS);
      vec(info.m_raycastInfo.m_hardPointWS);
      f.insert(f.end(), {info.m_raycastInfo.m_suspensionLength, info.m_rotation, info.m_deltaRotation,
                         info.m_skidInfo, info.m_wheelsSuspensionForce, info.m_suspensionRelativeVelocity,
                         info.m_raycastInfo.m_isInContact ? 1.f : 0.f});
    }
    // Compared as bits, because as floats 0 and -0 would count as equal and a NaN would differ
    // from itself.
    std::vector<uint32_t> bits(f.size());
    std::memcpy(bits.data(), f.data(), f.size() * sizeof(float));
    return bits;
  }
  const btRaycastVehicle& wheels() const { return *vehicle; }
  const btRigidBody& chassis() const { return *self.rb; }

 private:
  template <class S, class... A>
  S* addShape(A&&... a) {
    // The list owns the shape, and the typed pointer handed back stays good when the list grows,
    // as only the owning pointers move.
    shapes.push_back(std::make_unique<S>(std::forward<A>(a)...));
    return static_cast<S*>(shapes.back().get());
  }
  btRigidBody* addBody(btCollisionShape* shape, float mass, const btTransform& at) {
    btVector3 inertia(0, 0, 0);
    // Mass 0 makes a static body, for which the inertia has to stay zero.
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    bodies.push_back(std::make_unique<btRigidBody>(mass, nullptr, shape, inertia));
    // Placed before being added, so that the bounds the broadphase takes are those of its real
    // position.
    bodies.back()->setWorldTransform(at);
    world.addRigidBody(bodies.back().get());
    return bodies.back().get();
  }

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  // Declared before the bodies, so the shapes outlive the bodies that point to them.
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  btCompoundShape* roadShape = nullptr;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  BodyState self, crate;  // crate.rb is set when there is one
  // Declared before the vehicle, which keeps a pointer to it and so has to be destroyed first.
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
};

TEST(WheelVehicle, StepsAsBulletsOwnVehicleToTheBit) {
  const Ground grounds[] = {
      {"flat, straight"},
      {"flat, steering", false, false, false, false, false, 0.35f},
      {"a gap and a drop", true},
      {"ramp, kerbs in one place and a ball", false, true, false, false, false, 0.2f},
      {"a crate in the way", false, false, true, false, false, 0.05f},
      {"a crate the rays pass through", false, false, false, true},
      {"the road one compound body", true, true, false, false, true, 0.1f},
  };
  for (const Ground& g : grounds) {
    SCOPED_TRACE(g.name);
    // Fresh worlds for each ground, so nothing carries over from one to the next.
    Twin bullet(g, false), ours(g, true);
    int airborne = 0, tilted = 0;
    for (int i = 0; i < 600; ++i) {
      bullet.step(i, g.steer);
      ours.step(i, g.steer);
      // Stops at the first step that differs: from there on the two runs drift apart and later
      // differences say nothing new.
      ASSERT_EQ(bullet.state(), ours.state()) << "step " << i;
      for (int w = 0; w < ours.wheels().getNumWheels(); ++w) {
        const btWheelInfo::RaycastInfo& ray = ours.wheels().getWheelInfo(w).m_raycastInfo;
        airborne += !ray.m_isInContact;
        // 0.999 is the cosine of about 2.6 degrees. The ramp at 0.12 rad gives 0.993 and counts;
        // flat road does not.
        tilted += ray.m_isInContact && ray.m_contactNormalWS.y() < 0.999f;
      }
    }
    // The run went somewhere and met what it was meant to meet.
    EXPECT_GT(ours.chassis().getWorldTransform().getOrigin().length(), 10.f);
    if (g.gap) {
      EXPECT_GT(airborne, 0);
    }
    if (g.bumps) {
      EXPECT_GT(tilted, 0);
    }
  }
}

TEST(WheelVehicle, WorksOutTheAxleAsBulletsWheelTransform) {
  // Zero angles and quarter turns put zeros, of either sign, in the
  // matrices multiplied; the axle must come out the same to the bit.
  const float steers[] = {0.f, -0.f, 0.3f, -0.52f, 1e-7f};
  const float rolls[] = {0.f, -0.f, 1e-3f, 1.5707964f, -3.1415927f, 12.3f, -401.7f};
  const btQuaternion chassisTurns[] = {btQuaternion::getIdentity(), btQuaternion(btVector3(0, 1, 0), 1.5707964f),
                                       btQuaternion(btVector3(1, 0.2f, -0.4f), 0.7f),
                                       btQuaternion(btVector3(0, 0, 1), 3.1415927f)};
  btBoxShape shape(btVector3(1, 1, 1));
  btRigidBody chassis(1000.f, nullptr, &shape, btVector3(1, 1, 1));
  // No raycaster is needed, as no ray is cast here: the test only asks for the wheel's transform.
  btRaycastVehicle bullet(btRaycastVehicle::btVehicleTuning(), &chassis, nullptr);
  bullet.setCoordinateSystem(0, 1, 2);
  bullet.addWheel({1.1f, 0, 2.5f}, {0, -1, 0}, {-1, 0, 0}, 0.3f, 0.55f, btRaycastVehicle::btVehicleTuning(), true);
  int cases = 0;
  for (const btQuaternion& turn : chassisTurns)
    for (float steer : steers)
      for (float roll : rolls) {
        chassis.setWorldTransform(btTransform(turn, btVector3(3, 0.5f, -7)));
        btWheelInfo& wheel = bullet.getWheelInfo(0);
        wheel.m_steering = steer;
        wheel.m_rotation = roll;
        bullet.updateWheelTransform(0, false);
        const btMatrix3x3& basis = bullet.getWheelTransformWS(0).getBasis();
        // The axle is the basis's first column, x being the right axis, with its sign turned.
        btVector3 want = -btVector3(basis[0][0], basis[1][0], basis[2][0]);
        // Read after updateWheelTransform, which has just refreshed the wheel's directions in
        // world space.
        btVector3 got = WheelVehicle::axleOf(wheel, 0);
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(std::bit_cast<uint32_t>(got[k]), std::bit_cast<uint32_t>(want[k]))
              << "steer " << steer << " roll " << roll << " turn " << cases / 35 << " axis " << k;
        // Five steering angles by seven rolls make 35 cases a turn, so cases / 35 in the message
        // is the index of the chassis turn.
        ++cases;
      }
}

TEST(WheelLanes, SumAsBulletsOwnVectorsToTheBit) {
  // Zeros of either sign, a denormal, figures far apart in size and
  // roundings that differ with the order of a sum.
  const btVector3 vectors[] = {{0.f, -0.f, 0.f},           {-0.f, -0.f, -0.f},      {1e-40f, -3.f, 0.f},
                               {1e30f, 1.f, -1e-30f},      {0.1f, 0.2f, 0.3f},      {-7.25f, 1e7f, 1.0000001f},
                               {3.4e38f, -3.4e38f, 1e-8f}, {-1.5f, 0.f, 2.75e-3f}};
  auto same = [](const btVector3& got, const btVector3& want, const char* what) {
    // Only x, y and z count. Bits tell 0 from -0, and they also let a NaN, which the huge figures
    // can produce, match itself.
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(std::bit_cast<uint32_t>(got[k]), std::bit_cast<uint32_t>(want[k])) << what << " axis " << k;
  };
  using namespace lanes;
  for (const btVector3& a : vectors)
    for (const btVector3& b : vectors) {
      SCOPED_TRACE(::testing::Message() << "a " << a.x() << " " << a.y() << " " << a.z() << ", b " << b.x() << " "
                                      << b.y() << " " << b.z());
      same(vec(cross(load(a), load(b))), a.cross(b), "cross");
      // Three products can be summed in more than one order, each rounding differently; the lanes
      // have to use Bullet's.
      EXPECT_EQ(std::bit_cast<uint32_t>(dot(load(a), load(b))), std::bit_cast<uint32_t>(a.dot(b))) << "dot";
      same(vec(add(load(a), load(b))), a + b, "sum");
      same(vec(sub(load(a), load(b))), a - b, "difference");
      same(vec(mul(load(a), load(b))), a * b, "product");
      // A matrix of these and the table's first rows, every way round.
      for (const btVector3& c : vectors) {
        // The rows of the matrix are a, b and c, so each triple of the table becomes a matrix.
        const btMatrix3x3 m(a.x(), a.y(), a.z(), b.x(), b.y(), b.z(), c.x(), c.y(), c.z());
        const F4 rows[3] = {load(m[0]), load(m[1]), load(m[2])};
        const F4 columns[3] = {load(m.getColumn(0)), load(m.getColumn(1)), load(m.getColumn(2))};
        for (const btVector3& v : {a, b, btVector3(0.3f, -1.7f, 2.2f)}) {
          // combine adds up the three vectors weighted by v's x, y and z. Over the rows that is v
          // times the matrix, over the columns the matrix times v.
          same(vec(combine(rows, load(v))), v * m, "vector times matrix");
          same(vec(combine(columns, load(v))), m * v, "matrix times vector");
          // The same combine as for v * m, but Bullet gets here through a transposed matrix and
          // row products, so its rounding is checked separately.
          same(vec(combine(rows, load(v))), m.transpose() * v, "transposed matrix times vector");
        }
      }
    }
  // Zero vectors have no direction, and the squares of 1e30 and 3.4e38 overflow to infinity, so
  // four of the eight vectors are left to normalize.
  for (const btVector3& v : vectors)
    if (v.length2() > 0 && std::isfinite(v.length2())) same(vec(normalized(load(v))), v.normalized(), "normalized");
}

}  // namespace
}  // namespace truck
