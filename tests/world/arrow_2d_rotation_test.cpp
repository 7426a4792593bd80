// The mission arrow: hidden when created, turned in the screen plane by the
// target's heading from the camera.
#include "world/arrow_2d_rotation.h"

#include "world_fixture.h"

namespace truck {
namespace {

using testing::expectEuler;

class Arrow2D : public testing::WorldFixture {
 protected:
  Arrow2D() {
    cam = &node("Camera");
    arrowNode = &node("Arrow");
    arrow = &arrowNode->add<Arrow2DRotation>();
    arrow->camera = cam;
    goal = &node("Goal");
    arrow->_target = goal;
  }
  // Shows the arrow as mission mode does, then runs one frame.
  void showAndRun() {
    begin();
    Arrow2DRotation::instance->node().setActive(true);
    rt.frame(0.02f);
  }
  SceneNode *cam, *arrowNode, *goal;
  Arrow2DRotation* arrow;
};

TEST_F(Arrow2D, HidesItsNodeAndBecomesTheInstanceWhenCreated) {
  begin();
  EXPECT_EQ(Arrow2DRotation::instance.get(), arrow);
  EXPECT_FALSE(arrowNode->activeSelf());
}

TEST_F(Arrow2D, HeadingFollowsTheTargetSeenFromAbove) {
  struct Case {
    Vec3 goal;
    float camYaw, rotOffset, want;
  } cases[] = {
      {{10, 0, 0}, 0, 0, 0},      // world +x
      {{0, 0, 10}, 0, 0, 90},     // world +z
      {{0, 50, 10}, 0, 0, 90},    // height plays no part
      {{-10, 0, 0}, 0, 0, 180},   // world -x
      {{10, 0, 0}, 30, 0, 30},    // the camera's yaw is added
      {{10, 0, 0}, 0, -45, 315},  // and so is the image's offset
  };
  showAndRun();
  for (auto c : cases) {
    goal->transform().setPosition(c.goal);
    cam->transform().setEulerAngles({0, c.camYaw, 0});
    arrow->rotOffset = c.rotOffset;
    rt.frame(0.02f);
    expectEuler(arrowNode->transform().eulerAngles(), {0, 0, c.want});
  }
}

TEST_F(Arrow2D, EmptyTargetLeavesTheArrowAlone) {
  arrow->_target.reset();
  arrowNode->transform().setEulerAngles({0, 0, 12});
  showAndRun();
  expectEuler(arrowNode->transform().eulerAngles(), {0, 0, 12});
}

TEST_F(Arrow2D, InstanceReadsEmptyOnceItsSceneIsGone) {
  begin();
  ASSERT_TRUE(Arrow2DRotation::instance);
  rt.replaceScene(std::make_unique<Scene>(rt, "Next"));
  EXPECT_FALSE(Arrow2DRotation::instance);
}

}  // namespace
}  // namespace truck
