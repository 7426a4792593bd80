// The shuttling platform on physics steps: arrival within one step's travel,
// the wait counted down by whole steps in 32-bit floats, and the turnaround.
#include "world/moving_platform.h"

#include "platform/physics/rigid_body.h"
#include "world_fixture.h"

namespace truck {
namespace {

using testing::expectVec;

// Drives a kinematic deck between two points and counts physics steps until the shuttle's state
// changes. At speed 2 a step of 0.02 covers 0.04, the unit behind the expected positions and step
// numbers. isMoved tells travelling from waiting, and destination tells which end comes next. Most
// tests start through headForTheEnd and then advance with stepsUntil; the last ones check what a
// plain scene start does.
constexpr float kStep = 0.02f;

class Platform : public testing::WorldFixture {
 protected:
  Platform() {
    startNode = &node("Start", nullptr, {-5, 0, 0});
    endNode = &node("End", nullptr, {10.02f, 0, 0});
    deck = &node("Deck", nullptr, {0, 0, 0});
    auto& body = deck->add<RigidBody>();
    body.setIsKinematic(true);
    body.setUseGravity(false);
    shuttle = &node("Shuttle").add<MovingPlatform>();
    shuttle->platform = deck;
    shuttle->startPos = startNode;
    shuttle->endPos = endNode;
    shuttle->platformSpeed = 2;
    // The fixed step matches the frame length, so that one frame runs one physics step and steps
    // can be counted by frames.
    rt.setFixedStepOverride(kStep);
  }
  // Starts the scene and sends the platform off towards the end point.
  void headForTheEnd(float wait) {
    shuttle->timerDown = wait;
    begin();
    shuttle->timerDownConst = wait;
    // Must follow begin(), which aims the platform at the start point and would overwrite this
    // destination.
    shuttle->setDestination(endNode);
    shuttle->isMoved = true;
  }
  // Runs physics steps until the condition holds; the step count, or -1.
  template <class F>
  long stepsUntil(F done, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      rt.frame(kStep);
      // This is the runtime's total since it began, not the steps of this call, so waits are
      // measured by subtracting two results. The condition is first tested after a step has run.
      if (done()) return static_cast<long>(rt.fixedStepCount());
    }
    return -1;
  }
  float gapToEnd() const { return glm::distance(deck->transform().position(), endNode->transform().position()); }

  SceneNode *startNode, *endNode, *deck;
  MovingPlatform* shuttle;
};

TEST_F(Platform, ArrivesOnThe250thStepOneStepShortOfTheEnd) {
  headForTheEnd(1.f);
  long arrived = stepsUntil([&] { return !shuttle->isMoved; });
  // The 10.02 to cover is 250.5 steps' travel; after 250 steps the gap of 0.02 is less than one
  // step.
  EXPECT_EQ(arrived, 250);
  EXPECT_NEAR(gapToEnd(), 0.02f, 1e-4f);
  expectVec(deck->transform().position(), {10.0f, 0, 0}, 1e-3f);
}

TEST_F(Platform, AOneSecondWaitTurnsRoundOnThe51stStepFromArrival) {
  headForTheEnd(1.f);
  long arrived = stepsUntil([&] { return !shuttle->isMoved; });
  ASSERT_EQ(arrived, 250);
  long left = stepsUntil([&] { return shuttle->isMoved; });
  // Fifty steps of 0.02 only just use up the second, so the turn falls on the next one, step 300
  // in all.
  EXPECT_EQ(left - arrived + 1, 51);  // the arrival step counts as the first
  EXPECT_EQ(shuttle->destination.get(), startNode);
  EXPECT_FLOAT_EQ(shuttle->timerDown, 1.f);
  expectVec(shuttle->direction, {-1, 0, 0});
  Vec3 waited = deck->transform().position();
  rt.frame(kStep);
  expectVec(deck->transform().position(), waited + Vec3(-0.04f, 0, 0), 1e-5f);
}

TEST_F(Platform, NoWaitTurnsRoundInTheArrivalStep) {
  headForTheEnd(0.f);
  // With no wait, isMoved is true again by the end of the arrival step, so the change of
  // destination is watched instead.
  long turned = stepsUntil([&] { return shuttle->destination.get() == startNode; });
  EXPECT_EQ(turned, 250);
  EXPECT_TRUE(shuttle->isMoved);
}

TEST_F(Platform, ShuttlesBackAndForthBetweenTheEnds) {
  headForTheEnd(0.5f);
  stepsUntil([&] { return shuttle->destination.get() == startNode; });
  long back = stepsUntil([&] { return !shuttle->isMoved; });
  EXPECT_GT(back, 0);
  EXPECT_LT(glm::distance(deck->transform().position(), startNode->transform().position()), 0.04f);
  stepsUntil([&] { return shuttle->destination.get() == endNode; });
  EXPECT_TRUE(shuttle->isMoved);
}

TEST_F(Platform, IsNotReAimedWhileTravelling) {
  headForTheEnd(1.f);
  rt.frames(10, kStep);
  endNode->transform().setPosition({10.02f, 0, 30});
  rt.frames(10, kStep);
  // The direction was fixed when the destination was set, so moving the end point sideways leaves
  // it unchanged.
  expectVec(shuttle->direction, {1, 0, 0});
  EXPECT_NEAR(deck->transform().position().z, 0.f, 1e-5f);
}

TEST_F(Platform, SceneStartHeadsForTheStartPoint) {
  shuttle->isMoved = true;
  begin();
  expectVec(shuttle->direction, {-1, 0, 0});
  EXPECT_EQ(shuttle->destination.get(), startNode);
  // 100 steps of 0.04 make 4 units, one short of the start point, so the deck is still under way.
  rt.frames(100, kStep);  // two seconds at 2 a second
  expectVec(deck->transform().position(), {-4, 0, 0}, 1e-3f);
}

TEST_F(Platform, StartingElsewhereAndStillStaysPut) {
  shuttle->timerDown = 0.3f;
  begin();
  // Four seconds is far longer than the 0.3 wait, yet a deck resting at neither end does not set
  // off.
  rt.frames(200, kStep);
  expectVec(deck->transform().position(), {0, 0, 0});
  EXPECT_FALSE(shuttle->isMoved);
  EXPECT_FLOAT_EQ(shuttle->timerDownConst, 0.3f);
}

TEST_F(Platform, StartingOnTheStartPointWaitsThenLeaves) {
  deck->transform().setPosition({-5, 0, 0});
  shuttle->timerDown = 0.1f;
  begin();
  long left = stepsUntil([&] { return shuttle->isMoved; });
  EXPECT_EQ(left, 6);  // 0.1 used up by whole steps: the sixth passes it
  EXPECT_EQ(shuttle->destination.get(), endNode);
}

}  // namespace
}  // namespace truck
