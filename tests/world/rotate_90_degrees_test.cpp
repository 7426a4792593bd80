// The quarter-turn viewer: key and drag rules, the turn step and the
// smoothed follow camera.
#include "world/rotate_90_degrees.h"

#include "platform/scene/describe.h"
#include "world_fixture.h"

namespace truck {
namespace {

using testing::expectEuler;
using testing::expectVec;

constexpr float kDt = 1.f / 60;

class QuarterTurn : public testing::WorldFixture {
 protected:
  QuarterTurn() {
    truckNode = &node("Truck", nullptr, {4, 0, -2});
    camNode = &node("Camera", nullptr, {0, 10, -30});
    pad = &node("DragArea");
    viewer = &pad->add<Rotate90Degrees>();
    viewer->targetObject = truckNode;
    viewer->_camera = camNode;
  }
  float yaw() const { return truckNode->transform().eulerAngles().y; }
  void setRemaining(float deg) { ASSERT_TRUE(readField(*viewer, "targetAngle", deg)); }
  SceneNode *truckNode, *camNode, *pad;
  Rotate90Degrees* viewer;
};

TEST_F(QuarterTurn, KeysTurnAQuarterOneDegreeAFrame) {
  begin();
  rt.input().tapKey("e");
  rt.frame(kDt);
  EXPECT_TRUE(viewer->turning());
  EXPECT_FLOAT_EQ(viewer->remainingTurn(), 89.f);
  rt.frames(89, kDt);
  EXPECT_FLOAT_EQ(viewer->remainingTurn(), 0.f);
  expectEuler(truckNode->transform().eulerAngles(), {0, 270, 0});  // E turns the object left
  expectVec(truckNode->transform().position(), {4, 0, -2});        // about its own position
  rt.frame(kDt);
  EXPECT_FALSE(viewer->turning());

  rt.input().tapKey("q");
  rt.frames(91, kDt);
  expectEuler(truckNode->transform().eulerAngles(), {0, 0, 0});
}

TEST_F(QuarterTurn, AKeyDuringATurnIsIgnored) {
  begin();
  rt.input().tapKey("e");
  rt.frames(10, kDt);
  rt.input().tapKey("e");
  rt.frames(200, kDt);
  expectEuler(truckNode->transform().eulerAngles(), {0, 270, 0});
}

TEST_F(QuarterTurn, DragsQueueLeftAndReplaceRight) {
  begin();
  setRemaining(30);
  viewer->OnBeginDrag({-5, 0});
  EXPECT_FLOAT_EQ(viewer->remainingTurn(), -60.f);
  viewer->OnBeginDrag({5, 0});
  EXPECT_FLOAT_EQ(viewer->remainingTurn(), 90.f);
  viewer->OnBeginDrag({0, 7});  // no sideways movement counts as rightward
  EXPECT_FLOAT_EQ(viewer->remainingTurn(), 90.f);
}

TEST_F(QuarterTurn, ADragMidTurnIsAccepted) {
  begin();
  setRemaining(30);
  rt.input().drag(*pad, {-12, 0});  // begin, drag and end within the next frame
  rt.frame(kDt);
  EXPECT_FLOAT_EQ(viewer->remainingTurn(), -59.f);
  rt.frames(59, kDt);
  expectEuler(truckNode->transform().eulerAngles(), {0, 60, 0});

  rt.input().drag(node("Elsewhere"), {-12, 0});  // a drag on another node is not ours
  rt.frame(kDt);
  EXPECT_FLOAT_EQ(viewer->remainingTurn(), 0.f);
}

TEST_F(QuarterTurn, CameraSettlesBehindAndAboveLookingAtTheTarget) {
  viewer->lookAtHeight = 1.5f;
  truckNode->transform().setEulerAngles({0, 90, 0});
  begin();
  rt.frames(600, kDt);
  // Behind a truck facing +x is -x.
  expectVec(camNode->transform().position(), Vec3(4 - 20, 5, -2), 2e-2f);
  expectVec(camNode->transform().forward(), glm::normalize(Vec3(20, 1.5f - 5, 0)), 1e-3f);
}

TEST_F(QuarterTurn, CameraSwingsRoundWithTheTurnTheShortWay) {
  truckNode->transform().setEulerAngles({0, 10, 0});
  camNode->transform().setEulerAngles({0, 350, 0});
  camNode->transform().setPosition({4, 5, -22});
  begin();
  rt.frame(kDt);
  // From 350 to 10 the heading rises through 0, never back through 180.
  float heading = camNode->transform().eulerAngles().y;
  EXPECT_TRUE(heading > 350.f || heading < 10.f) << heading;
}

}  // namespace
}  // namespace truck
