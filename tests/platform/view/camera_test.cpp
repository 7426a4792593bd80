// Projection of world points to the screen, the view direction and the
// choice of the main camera, on scenes built in code.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/view/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/scene/runtime.h"

namespace truck {
namespace {

void expectVec(Vec3 got, Vec3 want, float tol = 1e-2f) {
  EXPECT_NEAR(got.x, want.x, tol) << "x";
  EXPECT_NEAR(got.y, want.y, tol) << "y";
  EXPECT_NEAR(got.z, want.z, tol) << "z";
}

struct CameraFixture : ::testing::Test {
  Runtime rt;
  Camera* cam = nullptr;
  CameraFixture() {
    auto s = std::make_unique<Scene>(rt, "Cam");
    s->settings().screen = {1280, 720};
    cam = &s->createNode("Main Camera").add<Camera>();
    rt.replaceScene(std::move(s));
  }
  void place(Vec3 pos, Vec3 euler) {
    cam->node().transform().setPosition(pos);
    cam->node().transform().setEulerAngles(euler);
  }
};

TEST_F(CameraFixture, ProjectsToPixelsFromBottomLeftWithDepth) {
  const float t = std::tan(30.f * kDeg2Rad);  // half of the default 60 degrees
  const float aspect = 1280.f / 720.f;
  struct Case {
    const char* what;
    Vec3 camPos, camEuler, world, screen;
  } cases[] = {
      {"straight ahead", {0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {640, 360, 10}},
      {"top edge", {0, 0, 0}, {0, 0, 0}, {0, 10 * t, 10}, {640, 720, 10}},
      {"bottom edge", {0, 0, 0}, {0, 0, 0}, {0, -10 * t, 10}, {640, 0, 10}},
      {"right edge", {0, 0, 0}, {0, 0, 0}, {10 * t * aspect, 0, 10}, {1280, 360, 10}},
      {"left half way", {0, 0, 0}, {0, 0, 0}, {-5 * t * aspect, 0, 10}, {320, 360, 10}},
      {"off screen, not clamped", {0, 0, 0}, {0, 0, 0}, {20 * t * aspect, 0, 10}, {1920, 360, 10}},
      {"camera moved", {5, 2, -3}, {0, 0, 0}, {5, 2, 7}, {640, 360, 10}},
      {"turned right: +x ahead", {0, 0, 0}, {0, 90, 0}, {10, 0, 0}, {640, 360, 10}},
      {"turned right: -z is right", {0, 0, 0}, {0, 90, 0}, {10, 0, -10 * t * aspect}, {1280, 360, 10}},
      {"pitched down: -y ahead", {0, 0, 0}, {90, 0, 0}, {0, -4, 0}, {640, 360, 4}},
      {"behind: negative depth, mirrored", {0, 0, 0}, {0, 0, 0}, {5 * t * aspect, 0, -10}, {320, 360, -10}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    place(c.camPos, c.camEuler);
    expectVec(cam->worldToScreenPoint(c.world), c.screen);
  }
}

TEST_F(CameraFixture, FieldOfViewAndScreenSizeScaleTheProjection) {
  cam->fieldOfView = 90.f;
  expectVec(cam->worldToScreenPoint({0, 10, 10}), {640, 720, 10});
  rt.scene().settings().screen = {800, 600};
  expectVec(cam->worldToScreenPoint({0, 0, 10}), {400, 300, 10});
  expectVec(cam->worldToViewportPoint({0, 10, 10}), {0.5f, 1.f, 10});
}

TEST_F(CameraFixture, ScreenPointLeadsBackToTheWorldPoint) {
  place({1, 2, 3}, {20, 130, 0});
  const Transform& t = cam->node().transform();
  for (Vec3 ahead : {Vec3(1, -0.5f, 6), Vec3(-2, 1, 3), Vec3(0, 0, 20)}) {
    Vec3 w = t.position() + t.rotation() * ahead;
    Vec3 s = cam->worldToScreenPoint(w);
    EXPECT_NEAR(s.z, ahead.z, 1e-3f);
    expectVec(cam->screenToWorldPoint(s), w, 1e-3f);
  }
}

TEST_F(CameraFixture, ForwardFollowsTheNode) {
  place({0, 0, 0}, {0, 90, 0});
  expectVec(cam->forward(), {1, 0, 0}, 1e-5f);
  place({0, 0, 0}, {90, 0, 0});
  expectVec(cam->forward(), {0, -1, 0}, 1e-5f);
}

TEST_F(CameraFixture, ClipMatrixAgreesWithScreenProjection) {
  place({1, 2, 3}, {10, 40, 0});
  Vec3 w{3, 1, 9};
  Vec4 clip = cam->projectionMatrix() * cam->worldToCameraMatrix() * Vec4(w, 1.f);
  Vec3 s = cam->worldToScreenPoint(w);
  EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f * 1280, s.x, 1e-2f);
  EXPECT_NEAR((clip.y / clip.w + 1) * 0.5f * 720, s.y, 1e-2f);
  EXPECT_NEAR(clip.w, s.z, 1e-4f);
}

TEST_F(CameraFixture, MainCameraIsTheTaggedEnabledOne) {
  Scene& s = rt.scene();
  EXPECT_EQ(Camera::main(s), cam);
  SceneNode& other = s.createNode("Other");
  Camera& tagged = other.add<Camera>();
  other.setTag("MainCamera");
  EXPECT_EQ(Camera::main(s), &tagged);
  tagged.setEnabled(false);
  EXPECT_EQ(Camera::main(s), cam);
  cam->node().setActive(false);
  EXPECT_EQ(Camera::main(s), nullptr);
}

TEST_F(CameraFixture, ViewportCameraProjectsIntoItsPartOfTheScreen) {
  // The right half: the view is 640 by 720, so a point at the edge of the
  // default field of view lands on the screen's right edge.
  cam->viewport = {0.5f, 0.f, 0.5f, 1.f};
  EXPECT_FLOAT_EQ(cam->aspect(), 640.f / 720.f);
  expectVec(cam->worldToScreenPoint({0, 0, 10}), {960, 360, 10});
  const float t = std::tan(30.f * kDeg2Rad);
  expectVec(cam->worldToScreenPoint({10 * t * 640.f / 720.f, 0, 10}), {1280, 360, 10});
  expectVec(cam->worldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10});
  place({1, 2, 3}, {20, 130, 0});
  Vec3 w = cam->node().transform().transformPoint({0.5f, -0.2f, 7});
  expectVec(cam->screenToWorldPoint(cam->worldToScreenPoint(w)), w, 1e-3f);
}

TEST_F(CameraFixture, TargetRectangleGivesTheViewItsPlaceAndShape) {
  SceneNode& frame = rt.scene().createNode("MiniMap");
  frame.transform().setPosition({1100, 540, 0});
  auto& rect = frame.add<RectTransform>();
  rect.size = {300, 200};
  cam->targetRect = &rect;
  EXPECT_FALSE(cam->fullScreen());
  Vec4 r = cam->pixelRect();
  expectVec({r.x, r.y, r.z}, {950, 440, 300});
  EXPECT_FLOAT_EQ(r.w, 200.f);
  EXPECT_FLOAT_EQ(cam->aspect(), 1.5f);
  expectVec(cam->worldToScreenPoint({0, 0, 10}), {1100, 540, 10});
}

TEST_F(CameraFixture, CameraOnPartOfTheScreenIsMainOnlyWhenTagged) {
  Scene& s = rt.scene();
  cam->viewport = {0.7f, 0.7f, 0.3f, 0.3f};
  EXPECT_EQ(Camera::main(s), nullptr);
  Camera& full = s.createNode("Full").add<Camera>();
  EXPECT_EQ(Camera::main(s), &full);
  cam->node().setTag("MainCamera");
  EXPECT_EQ(Camera::main(s), cam);
}

}  // namespace
}  // namespace truck
