// Rigid bodies: gravity, kinematic moves, placement by hand, switching
// between kinematic and dynamic, and joints connected at run time.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "physics_fixture.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world_impl.h"

namespace truck {
namespace {

using testing::PhysicsFixture;
using Bodies = PhysicsFixture;

// A platform shuttling as the game's moving platform does: one step's travel
// per fixed step through movePosition, then an arrival test against the
// platform's own position.
class Shuttle : public GameScript {
 public:
  // To be set, along with end, before the scene starts, because start() reads both.
  RigidBody* platform = nullptr;
  Vec3 end{0.f};
  float speed = 2.f;
  Vec3 direction{0.f};
  // arrivedAt stays -1 until the platform arrives and then holds the number of steps taken;
  // fixedUpdate() does nothing from there on.
  int steps = 0, arrivedAt = -1;
  // end must differ from the starting position, as a zero vector has no direction to normalise.
  void start() override { direction = glm::normalize(end - platform->position()); }
  void fixedUpdate() override {
    if (arrivedAt >= 0) return;
    ++steps;
    float dt = runtime().fixedDeltaTime();
    platform->movePosition(platform->position() + direction * speed * dt);
    // Reads the position right after the move. The expected step count holds only if
    // movePosition() shows in position() at once and not a step later.
    if (glm::distance(platform->position(), end) < speed * dt) arrivedAt = steps;
  }
};

TEST_F(Bodies, KinematicMovePositionArrivesOnTheStepItsTravelSays) {
  struct Case {
    Vec3 start, direction;
  };
  // The start at x = 100 has coarser float steps than the origin, so errors summed over the moves
  // would show there.
  for (const Case& c : {Case{Vec3(0.f), Vec3(1, 0, 0)}, Case{Vec3(5, 1, -3), Vec3(0, 0, 1)},
                        Case{Vec3(100, 0, 0), Vec3(1, 0, 0)}}) {
    Runtime local;
    auto s = std::make_unique<Scene>(local, "Platform");
    s->settings().fixedStep = 0.02f;
    SceneNode& p = s->createNode("Platform");
    p.transform().setPosition(c.start);
    auto& rb = p.add<RigidBody>();
    rb.setIsKinematic(true);
    p.add<BoxCollider>().setSize(Vec3(4, 0.5f, 4));
    auto& shuttle = s->createNode("Driver").add<Shuttle>();
    shuttle.platform = &rb;
    // A step covers 2 x 0.02 = 0.04, so 250 steps cover 10 and leave 0.02, half a step. After 249
    // steps 0.06 is left, still too far. Ending halfway between two steps keeps rounding from
    // shifting the arrival.
    shuttle.end = c.start + c.direction * 10.02f;
    local.replaceScene(std::move(s));
    // The limit of 300 keeps a platform that never arrives from looping forever; arrivedAt then
    // fails the check below.
    for (int i = 0; i < 300 && shuttle.arrivedAt < 0; ++i) local.frame(0.02f);
    EXPECT_EQ(shuttle.arrivedAt, 250);
    EXPECT_NEAR(glm::distance(p.transform().position(), shuttle.end), 0.02f, 1e-3f);
  }
}

TEST_F(Bodies, AKinematicPlatformCarriesWhatRidesOnIt) {
  SceneNode& p = node("Platform");
  auto& rb = body(p);
  box(p, Vec3(10, 0.5f, 10));
  SceneNode& crate = node("Crate", Vec3(0, 0.75f, 0));
  body(crate, false, 10.f);
  box(crate);
  struct Drive : GameScript {
    RigidBody* rb;
    void fixedUpdate() override { rb->movePosition(rb->position() + Vec3(1, 0, 0) * runtime().fixedDeltaTime()); }
  };
  begin();
  step(25);  // the crate settles
  // rb is set before the next step, so fixedUpdate() never runs with it unset.
  node("Driver").add<Drive>().rb = &rb;
  // 50 steps of 0.02 s at 1 unit a second move the platform by 1.
  step(50);
  EXPECT_NEAR(p.transform().position().x, 1.f, 0.03f);
  EXPECT_NEAR(rb.velocity().x, 1.f, 0.01f);
  // Friction has to bring the crate up to speed first, so it may lag behind the platform a little.
  EXPECT_GT(crate.transform().position().x, 0.8f);
}

TEST_F(Bodies, AKinematicBodyIsPlacedAnywhereByWritingItsTransform) {
  SceneNode& truck = node("Truck");
  auto& rb = body(truck);
  box(truck, Vec3(2, 2, 6));
  SceneNode& crate = node("Crate", Vec3(500, 0.5f, 0));
  body(crate, false);
  box(crate);
  begin();
  step();
  // Written to the transform and not through movePosition(), so the jump of some 300 units must
  // not be read as one step's travel.
  truck.transform().setPositionAndRotation(Vec3(300, 0, -40), quatFromEuler(Vec3(0, 90, 0)));
  step();
  EXPECT_EQ(truck.transform().position(), Vec3(300, 0, -40));
  // A teleport pushes nothing on its way and takes no speed with it.
  EXPECT_EQ(rb.velocity(), Vec3(0.f));
  EXPECT_NEAR(crate.transform().position().x, 500.f, 1e-3f);
}

TEST_F(Bodies, DynamicBodiesFallAndWriteTheirNodes) {
  SceneNode& a = node("Falling", Vec3(0, 10, 0));
  auto& rb = body(a, false, 2.f);
  box(a);
  SceneNode& b = node("Floating", Vec3(5, 10, 0));
  auto& floating = body(b, false, 2.f);
  floating.setUseGravity(false);
  box(b);
  begin();
  // Bullet adds gravity to the speed before it moves the body, so the fall is 9.81 x 0.02 x 0.02 x
  // (1 + 2 + ... + 50) = 5.003, within 0.1 of the exact 4.905.
  step(50);
  // One second of free fall: about 4.9 units, the integrator a little ahead.
  EXPECT_NEAR(a.transform().position().y, 10.f - 4.905f, 0.1f);
  EXPECT_NEAR(rb.velocity().y, -9.81f, 0.05f);
  // Compared exactly: with gravity off nothing acts on this body, so not even rounding may move
  // it.
  EXPECT_EQ(b.transform().position().y, 10.f);
}

TEST_F(Bodies, KinematicCanBeSwitchedOnAndOffAtRunTime) {
  SceneNode& a = node("Body", Vec3(0, 10, 0));
  auto& rb = body(a, false, 2.f);
  box(a);
  begin();
  step(10);
  float y = a.transform().position().y;
  EXPECT_LT(y, 10.f);
  rb.setIsKinematic(true);
  step(20);
  // Exactly equal, as a kinematic body must not keep falling with the speed it had.
  EXPECT_EQ(a.transform().position().y, y);
  // While kinematic, the body follows its transform. The step after this lets it take the new
  // place, so once dynamic it falls from 20 and not from its old height.
  a.transform().setPosition(Vec3(0, 20, 0));
  step();
  rb.setIsKinematic(false);
  step(10);
  EXPECT_LT(a.transform().position().y, 20.f);
}

// The world takes its kinematic bodies' velocities from its non-static
// bodies only, where Bullet looks through every object: each kinematic body
// in the world must be among them, however it became kinematic, and the
// velocity it is given must be the one of its move.
TEST_F(Bodies, EveryKinematicBodyIsAmongThoseWhoseVelocitiesAreTaken) {
  struct Case {
    const char* name;
    bool startKinematic;
    float mass;
    std::vector<bool> kinds;  // written one after another, a step apart
  };
  // The massless case matters because Bullet marks a body of zero mass as static by itself, and
  // the kinematic setting has to prevail over that.
  for (const Case& c : {Case{"kinematic from the start", true, 1.f, {}},
                        Case{"massless kinematic", true, 0.f, {}},
                        Case{"dynamic made kinematic", false, 2.f, {true}},
                        Case{"kinematic made dynamic and back", true, 1.f, {false, true}},
                        Case{"dynamic, kinematic, dynamic", false, 1.f, {true, false}}}) {
    SCOPED_TRACE(c.name);
    Runtime local;
    auto s = std::make_unique<Scene>(local, "Kinds");
    s->settings().fixedStep = kStep;
    // Static colliders around it: objects Bullet walks that are no bodies.
    for (int i = 0; i < 3; ++i) {
      SceneNode& wall = s->createNode("Wall");
      wall.transform().setPosition(Vec3(20.f * (i + 1), 0, 0));
      wall.add<BoxCollider>().setSize(Vec3(1.f));
    }
    SceneNode& n = s->createNode("Body");
    n.transform().setPosition(Vec3(0, 5, 0));
    auto& rb = n.add<RigidBody>();
    rb.setIsKinematic(c.startKinematic);
    rb.setMass(c.mass);
    rb.setUseGravity(false);
    n.add<BoxCollider>().setSize(Vec3(1.f));
    // Taken before the move below, which leaves s empty.
    Scene& scene = *s;
    local.replaceScene(std::move(s));
    local.frames(2, kStep);
    std::vector<bool> kinds = c.kinds;
    // The starting kind goes in front, so round 0 checks the body as it was made and only later
    // rounds switch it.
    kinds.insert(kinds.begin(), c.startKinematic);
    for (size_t k = 0; k < kinds.size(); ++k) {
      if (k > 0) rb.setIsKinematic(kinds[k]);
      local.frames(1, kStep);
      btDiscreteDynamicsWorld& w = scene.findSystem<PhysicsWorld>()->bulletWorld();
      const auto& moving = w.getNonStaticRigidBodies();
      int kinematic = 0;
      for (int i = 0; i < w.getNumCollisionObjects(); ++i) {
        // upcast() gives null for a collision object that is not a rigid body.
        btRigidBody* b = btRigidBody::upcast(w.getCollisionObjectArray()[i]);
        if (!b || !b->isKinematicObject()) continue;
        ++kinematic;
        EXPECT_GE(moving.findLinearSearch(b), 0) << "after change " << k;
      }
      // Exactly one when the body is kinematic and none when it is dynamic, so the walls must not
      // be counted.
      EXPECT_EQ(kinematic, kinds[k] ? 1 : 0) << "after change " << k;
      // The velocity check below moves the body by movePosition(), which is meant for the
      // kinematic kind.
      if (!kinds[k]) continue;
      // A step's move of 0.1 along x reads back as 5 units a second.
      rb.movePosition(rb.position() + Vec3(0.1f, 0, 0));
      local.frames(1, kStep);
      EXPECT_NEAR(rb.velocity().x, 0.1f / kStep, 1e-3f) << "after change " << k;
    }
  }
}

// The velocities kept for a kinematic body standing still are Bullet's own
// to the bit, step after step: a twin body saved by Bullet alone runs
// alongside through poses that stand, move, turn, and steps that change.
TEST(StillKinematicBodies, KeptVelocitiesAreBulletsOwnToTheBit) {
  using physics_detail::StillKinematics;
  struct Move {
    btVector3 by;       // added to the origin before the step
    btScalar yaw;       // radians turned before the step
    btScalar dt;
  };
  const btVector3 none(0, 0, 0);
  struct Case {
    const char* name;
    btTransform start;
    std::vector<Move> moves;
  };
  // The origin's x is -0, which equals 0 in a comparison but has other bits.
  btTransform turned(btQuaternion(btVector3(0, 1, 0), -0.7f), btVector3(-0.f, 3, -2.5f));
  btTransform rolled(btQuaternion(btVector3(1, 0, 0), 2.9f), btVector3(1e-30f, -7, 0));
  // The last step of the changing-step case has length 0. Bullet then leaves velocities and saved
  // pose as they were, and the kept ones must do the same.
  const std::vector<Case> cases = {
      {"still at the origin", btTransform::getIdentity(), {{none, 0, 0.02f}, {none, 0, 0.02f}, {none, 0, 0.02f}}},
      {"still, turned, zeros of both signs", turned, {{none, 0, 0.02f}, {none, 0, 0.02f}, {none, 0, 0.02f}}},
      {"moving, then stopping, then still", rolled,
       {{btVector3(0.1f, 0, 0), 0, 0.02f}, {none, 0.3f, 0.02f}, {none, 0, 0.02f}, {none, 0, 0.02f}}},
      {"still while the step changes", turned, {{none, 0, 0.02f}, {none, 0, 0.01f}, {none, 0, 0.01f}, {none, 0, 0}}},
      {"still, nudged by a denormal, still", turned,
       {{none, 0, 0.02f}, {btVector3(1e-40f, 0, 0), 0, 0.02f}, {none, 0, 0.02f}, {none, 0, 0.02f}}},
  };
  // Compares bit patterns because == would take -0 and 0 for the same value.
  auto bits = [](const btVector3& v) {
    return std::vector<uint32_t>{std::bit_cast<uint32_t>(v.x()), std::bit_cast<uint32_t>(v.y()),
                                 std::bit_cast<uint32_t>(v.z())};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    btBoxShape shape(btVector3(1, 1, 1));
    // Without a motion state (the nullptr), saveKinematicState() uses the pose set by
    // setWorldTransform() and does not fetch one from elsewhere.
    btRigidBody::btRigidBodyConstructionInfo ci(0.f, nullptr, &shape);
    btRigidBody kept(ci), bullet(ci);
    for (btRigidBody* b : {&kept, &bullet}) {
      b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      b->setWorldTransform(c.start);
      // The interpolation transform is the earlier pose that Bullet measures velocity from.
      // Setting it to the start makes the first step measure only its own move, not the way from
      // the origin.
      b->setInterpolationWorldTransform(c.start);
    }
    // One object for the whole case, since what it remembers from earlier steps is what is being
    // tested.
    StillKinematics still;
    for (size_t i = 0; i < c.moves.size(); ++i) {
      const Move& m = c.moves[i];
      for (btRigidBody* b : {&kept, &bullet}) {
        btTransform t = b->getWorldTransform();
        // Adding zero is not always without effect: -0 + 0 gives +0, so a step that stands still
        // can change the origin's bits.
        t.getOrigin() += m.by;
        // Skipped for no turn, because going through a quaternion and back would round the basis
        // and the body would no longer stand still to the bit.
        if (m.yaw != 0) t.setRotation(btQuaternion(btVector3(0, 1, 0), m.yaw) * t.getRotation());
        b->setWorldTransform(t);
      }
      still.save(kept, m.dt);
      bullet.saveKinematicState(m.dt);
      EXPECT_EQ(bits(kept.getLinearVelocity()), bits(bullet.getLinearVelocity())) << "step " << i;
      EXPECT_EQ(bits(kept.getAngularVelocity()), bits(bullet.getAngularVelocity())) << "step " << i;
      EXPECT_EQ(bits(kept.getInterpolationLinearVelocity()), bits(bullet.getInterpolationLinearVelocity()))
          << "step " << i;
      EXPECT_EQ(bits(kept.getInterpolationAngularVelocity()), bits(bullet.getInterpolationAngularVelocity()))
          << "step " << i;
      // The saved pose is what the next step measures from, so a difference here would reach the
      // velocities only a step later.
      EXPECT_EQ(bits(kept.getInterpolationWorldTransform().getOrigin()),
                bits(bullet.getInterpolationWorldTransform().getOrigin()))
          << "step " << i;
      for (int r = 0; r < 3; ++r)
        EXPECT_EQ(bits(kept.getInterpolationWorldTransform().getBasis()[r]),
                  bits(bullet.getInterpolationWorldTransform().getBasis()[r]))
            << "step " << i << " row " << r;
    }
  }
}

TEST_F(Bodies, VelocitySetByAScriptMovesTheBody) {
  SceneNode& a = node("Puck");
  auto& rb = body(a, false, 1.f);
  rb.setUseGravity(false);
  box(a);
  rb.setVelocity(Vec3(0, 0, 3));  // before the body joins Bullet's world
  begin();
  // 50 steps of 0.02 s at 3 units a second give 3 units. With the velocity then set to zero, ten
  // more steps must leave the body there.
  step(50);
  EXPECT_NEAR(a.transform().position().z, 3.f, 0.05f);
  rb.setVelocity(Vec3(0.f));
  step(10);
  EXPECT_NEAR(a.transform().position().z, 3.f, 0.05f);
}

TEST_F(Bodies, RestingBodiesSleepAndPushesWakeThem) {
  SceneNode& ground = node("Ground", Vec3(0, -0.5f, 0));
  box(ground, Vec3(20, 1, 20));
  SceneNode& crate = node("Crate", Vec3(0, 0.5f, 0));
  auto& rb = body(crate, false, 5.f);
  box(crate);
  begin();
  // 4 seconds, time enough for the crate to settle and fall asleep.
  step(200);
  EXPECT_TRUE(rb.isSleeping());
  rb.addImpulse(Vec3(0, 0, 10));
  // Checked before any step: the impulse itself must wake the body, or the simulation would pass
  // over it.
  EXPECT_FALSE(rb.isSleeping());
  // An impulse of 10 on mass 5 gives 2 units a second, so at most 0.4 units in these 0.2 s, less
  // what friction takes.
  step(10);
  EXPECT_GT(crate.transform().position().z, 0.1f);
}

TEST_F(Bodies, CollidersBelowABodyAreItsShape) {
  SceneNode& ground = node("Ground", Vec3(0, -0.5f, 0));
  box(ground, Vec3(20, 1, 20));
  SceneNode& cart = node("Cart", Vec3(0, 3, 0));
  body(cart, false, 5.f);
  // The leg is a child node with a collider and no body of its own, so its box must count as the
  // cart's. Centred 1 below the cart and 1 high, it ends 1.5 below, and the ground's top is at 0.
  SceneNode& leg = node("Leg", Vec3(0, -1, 0), &cart);
  box(leg, Vec3(0.5f, 1, 0.5f));
  begin();
  step(150);
  // Stands on its leg: the leg's bottom on the ground.
  EXPECT_NEAR(cart.transform().position().y, 1.5f, 0.05f);
  EXPECT_EQ(leg.get<BoxCollider>()->attachedBody(), cart.get<RigidBody>());
}

TEST_F(Bodies, MassAndGravityFieldsWrittenAtRunTimeTakeEffect) {
  SceneNode& a = node("Body", Vec3(0, 10, 0));
  auto& rb = body(a, false, 2.f);
  rb.setUseGravity(false);
  box(a);
  begin();
  step(10);
  EXPECT_EQ(a.transform().position().y, 10.f);
  rb.setUseGravity(true);
  step(10);
  EXPECT_LT(a.transform().position().y, 10.f);
  rb.setMass(100.f);
  // Clears the speed gained in the fall, so that what follows comes from the impulse alone.
  rb.setVelocity(Vec3(0.f));
  rb.setUseGravity(false);
  rb.addImpulse(Vec3(100, 0, 0));
  step();
  // 100 / 100 = 1 unit a second; with the old mass of 2 it would be 50.
  EXPECT_NEAR(rb.velocity().x, 1.f, 1e-3f);
}

struct Joints : PhysicsFixture {
  SceneNode* head = nullptr;
  SceneNode* tail = nullptr;
  RigidBody* headBody = nullptr;
  Joint* joint = nullptr;

  // Two floating boxes in a row along z, the tail's joint at its front face.
  void pair() {
    head = &node("Head", Vec3(0, 5, 0));
    headBody = &body(*head, false, 10.f);
    headBody->setUseGravity(false);
    box(*head, Vec3(2.f));
    tail = &node("Tail", Vec3(0, 5, -3));
    body(*tail, false, 10.f).setUseGravity(false);
    box(*tail, Vec3(2.f));
    joint = &tail->add<Joint>();
    // From the tail's centre at z = -3 this is z = -1.5, halfway between the two centres, in the
    // gap between the boxes.
    joint->anchor = Vec3(0, 0, 1.5f);
  }
};

TEST_F(Joints, AnEmptyConnectedBodyHoldsNothing) {
  pair();
  begin();
  headBody->setVelocity(Vec3(0, 0, 5));
  step(50);
  EXPECT_FALSE(joint->isConnected());
  EXPECT_NEAR(head->transform().position().z, 5.f, 0.05f);
  // The head has moved 5 units away by now; a joint holding on to it would have dragged the tail
  // along.
  EXPECT_NEAR(tail->transform().position().z, -3.f, 1e-3f);
}

TEST_F(Joints, ABodyConnectedAtRunTimeIsPulledAlong) {
  pair();
  begin();
  step(5);
  joint->setConnectedBody(headBody);
  // The connection is looked at after a step, which gives the joint the chance to take up the new
  // body.
  step();
  EXPECT_TRUE(joint->isConnected());
  for (int i = 0; i < 100; ++i) {
    // Set anew before each step because the tail's mass slows the head down through the joint.
    headBody->setVelocity(Vec3(0, 0, 5));
    step();
  }
  EXPECT_GT(tail->transform().position().z, 3.f);
  // The centres started 3 apart, and the joint has to keep them so on the way.
  EXPECT_NEAR(head->transform().position().z - tail->transform().position().z, 3.f, 0.1f);
  // Disconnecting frees it again.
  joint->setConnectedBody(nullptr);
  step();
  EXPECT_FALSE(joint->isConnected());
}

TEST_F(Joints, ADestroyedConnectedBodyReadsEmptyAndLetsGo) {
  pair();
  // Written straight to the field before the scene begins, with no call to setConnectedBody(); the
  // joint must pick it up from there.
  joint->connectedBody = headBody;
  begin();
  step();
  EXPECT_TRUE(joint->isConnected());
  // From here on headBody points to a destroyed body and must not be used; the joint's own
  // connectedBody can still be asked, as it reads empty.
  scene->destroy(*head);
  step(2);
  EXPECT_FALSE(joint->connectedBody);
  EXPECT_FALSE(joint->isConnected());
}

}  // namespace
}  // namespace truck
