// The orbit camera: its opening glide, drags, pitch limits and zoom.
#include "world/menu_camera_x.h"

#include <cmath>

#include "world_fixture.h"

namespace truck {
namespace {

using testing::expectVec;

// Runs a MenuCameraX in a small scene and reads its public fields between frames. x and y hold the
// current yaw and pitch, while velX and velY hold the wanted angles, not speeds. Touches and
// SetValues change the wanted pair, and each frame closes the fraction kDt of the gap to it. Input
// tests can therefore read velX and velY at once, while the current pair needs hundreds of frames
// to settle.
constexpr float kDt = 1.f / 60;

class OrbitCamera : public testing::WorldFixture {
 protected:
  OrbitCamera() {
    truckNode = &node("Truck", nullptr, {2, 1, 3});
    camNode = &node("Camera");
    cam = &camNode->add<MenuCameraX>();
    cam->target = truckNode;
  }
  // One finger moved by delta during the next frame.
  void swipe(Vec2 delta) {
    Input& in = rt.input();
    // The touch gets a frame of its own before it moves, so that delta falls between two frames;
    // the last frame lets the finger go before another swipe.
    in.beginTouch(0, {500, 300});
    rt.frame(kDt);
    in.moveTouch(0, Vec2(500, 300) + delta);
    rt.frame(kDt);
    in.endTouch(0);
    rt.frame(kDt);
  }
  SceneNode *truckNode, *camNode;
  MenuCameraX* cam;
};

TEST_F(OrbitCamera, GlidesToItsOpeningViewByTheFrameTime) {
  begin();
  rt.frames(60, kDt);
  // Each frame leaves 59/60 of the gap, so after 60 frames about 0.365 of it remains and y is near
  // 11.4 of 18.
  float oneSecond = 1.f - std::pow(1.f - kDt, 60.f);  // about 63 %
  EXPECT_NEAR(cam->y, 18.f * oneSecond, 1e-3f);
  EXPECT_NEAR(cam->x, -4.f * oneSecond, 1e-3f);
  EXPECT_NEAR(cam->y / 18.f, 0.636f, 0.005f);
  rt.frames(120, kDt);
  EXPECT_NEAR(cam->y / 18.f, 0.952f, 0.005f);
  EXPECT_NEAR(cam->x / -4.f, 0.952f, 0.005f);
}

TEST_F(OrbitCamera, SitsItsDistanceBehindTheTargetAlongItsView) {
  begin();
  rt.frame(kDt);
  cam->x = 30;
  cam->y = 10;
  cam->SetValues(30, 10);  // already there: no glide
  rt.frame(kDt);
  // Euler angles go in as pitch, yaw, roll, so the camera's y comes before its x here.
  Quat rot = quatFromEuler({10, 30, 0});
  expectVec(camNode->transform().position(), Vec3(2, 1, 3) + rot * Vec3(0, 0, -5));
  expectVec(camNode->transform().forward(), rot * kForward);
}

TEST_F(OrbitCamera, OneFingerDragTurnsTheWantedAngles) {
  begin();
  swipe({10, 5});
  EXPECT_NEAR(cam->velX, -4.f + 10 * 120 * 0.02f, 1e-3f);  // right raises the yaw
  EXPECT_NEAR(cam->velY, 18.f - 5 * 120 * 0.02f, 1e-3f);   // up lowers the pitch
}

TEST_F(OrbitCamera, TwoFingersOrAnOrbitAreaLeftDoNotTurn) {
  begin();
  Input& in = rt.input();
  in.beginTouch(0, {100, 100});
  in.beginTouch(1, {300, 100});
  rt.frame(kDt);
  in.moveTouch(0, {150, 100});
  in.moveTouch(1, {350, 100});
  rt.frame(kDt);
  EXPECT_FLOAT_EQ(cam->velX, -4.f);
  // Both fingers lift and a frame passes, so each swipe below is a one-finger drag.
  in.endTouch(0);
  in.endTouch(1);
  rt.frame(kDt);

  cam->MouseOverOrbitArea(false);
  swipe({40, 0});
  EXPECT_FLOAT_EQ(cam->velX, -4.f);
  cam->MouseOverOrbitArea(true);
  swipe({40, 0});
  EXPECT_NEAR(cam->velX, -4.f + 40 * 120 * 0.02f, 1e-3f);
}

TEST_F(OrbitCamera, PitchAndWantedPitchStayWithinTheLimits) {
  begin();
  swipe({0, -1000});  // far down: wants a huge pitch
  // Unlimited, the wanted pitch would be 18 + 1000 * 2.4 = 2418.
  EXPECT_FLOAT_EQ(cam->velY, 80.f);
  rt.frames(600, kDt);
  EXPECT_LE(cam->y, 80.f);
  EXPECT_NEAR(cam->y, 80.f, 1e-2f);
  // Reversing answers at once: the wanted pitch was held at the limit.
  swipe({0, 10});
  // 80 - 24 gives 56; had 2418 been kept, this swipe would still leave it far above the limit.
  EXPECT_NEAR(cam->velY, 80.f - 10 * 120 * 0.02f, 1e-3f);
  swipe({0, 5000});
  EXPECT_FLOAT_EQ(cam->velY, -20.f);
  rt.frames(600, kDt);
  EXPECT_GE(cam->y, -20.f);
}

TEST_F(OrbitCamera, ScrollZoomsWithinTheDistanceLimits) {
  begin();
  rt.input().scroll(1);  // in: 5 - 8 = -3 wanted, held to 0.5 from the next frame
  rt.frame(kDt);
  EXPECT_NEAR(cam->distance, 5.f + (-3.f - 5.f) * kDt, 1e-4f);
  rt.frames(600, kDt);
  EXPECT_NEAR(cam->distance, 0.5f, 1e-3f);
  // From 0.5, two notches of 8 already ask for 16.5, past the limit of 15.
  for (int i = 0; i < 5; ++i) {
    rt.input().scroll(-1);  // out, far past the limit
    rt.frame(kDt);
  }
  rt.frames(900, kDt);
  EXPECT_NEAR(cam->distance, 15.f, 1e-2f);
}

TEST_F(OrbitCamera, SceneEventsSetTheWantedAnglesAsAPair) {
  begin();
  rt.frame(kDt);
  Json arg = Json::array({45, 30});
  ASSERT_TRUE(invokeOperation(*cam, "SetValues", &arg));
  EXPECT_FLOAT_EQ(cam->velX, 45.f);
  EXPECT_FLOAT_EQ(cam->velY, 30.f);
}

TEST_F(OrbitCamera, EmptyTargetLeavesTheCameraAlone) {
  camNode->transform().setPosition({9, 9, 9});
  cam->target.reset();
  begin();
  rt.frames(10, kDt);
  expectVec(camNode->transform().position(), {9, 9, 9});
}

TEST(ClampAngle, WrapsOneTurnThenClamps) {
  struct Case {
    float in, min, max, want;
  } cases[] = {{-370, -20, 80, -10}, {370, -20, 80, 10}, {-720, -20, 80, -20}, {100, -20, 80, 80},
               {50, -20, 80, 50},    {-30, -20, 80, -20}, {430, -360, 360, 70}, {720, -360, 360, 360}};
  // Only one turn is added or taken off: -720 becomes -360 and clamps to -20, where a full wrap
  // would give 0.
  for (auto c : cases) EXPECT_FLOAT_EQ(MenuCameraX::ClampAngle(c.in, c.min, c.max), c.want) << c.in;
}

}  // namespace
}  // namespace truck
