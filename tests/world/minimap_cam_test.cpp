// The minimap camera's follow: goal behind and above the target, eased by
// per-frame fractions.
#include "world/minimap_cam.h"

#include <algorithm>
#include <cmath>

#include "world_fixture.h"

namespace truck {
namespace {

using testing::expectVec;

class Minimap : public testing::WorldFixture {
 protected:
  Minimap() {
    truckNode = &node("Truck");
    camNode = &node("MinimapCamera", nullptr, {3, 20, 7});
    cam = &camNode->add<MinimapCam>();
    cam->target = truckNode;
    cam->distance = 10;
    cam->height = 5;
  }
  SceneNode *truckNode, *camNode;
  MinimapCam* cam;
};

TEST_F(Minimap, GoalIsBehindAndAboveTheTarget) {
  expectVec(cam->goalPosition(), {0, 5, -10});
  truckNode->transform().setEulerAngles({0, 90, 0});  // facing +x: behind is -x
  expectVec(cam->goalPosition(), {-10, 5, 0});
}

TEST_F(Minimap, FullDampingSitsOnTheGoalLookingAtTheTarget) {
  cam->moveDamping = 1;
  cam->rotationDamping = 1;
  begin();
  for (Vec3 p : {Vec3(0, 0, 0), Vec3(40, 0, 12), Vec3(-5, 2, 90)}) {
    truckNode->transform().setPosition(p);
    rt.frame(0.02f);
    expectVec(camNode->transform().position(), p + Vec3(0, 5, -10));
    expectVec(camNode->transform().forward(), glm::normalize(Vec3(0, -5, 10)));
  }
}

TEST_F(Minimap, ZeroDampingNeverMoves) {
  camNode->transform().setEulerAngles({10, 20, 0});
  Quat before = camNode->transform().rotation();
  begin();
  rt.frames(30, 0.02f);
  expectVec(camNode->transform().position(), {3, 20, 7});
  EXPECT_NEAR(std::fabs(glm::dot(camNode->transform().rotation(), before)), 1.f, 1e-5f);
}

TEST_F(Minimap, HalfDampingClosesHalfTheGapEachFrame) {
  cam->moveDamping = 0.5f;
  cam->rotationDamping = 0.5f;
  begin();
  rt.frame(0.02f);
  expectVec(camNode->transform().position(), (Vec3(3, 20, 7) + Vec3(0, 5, -10)) * 0.5f);
  rt.frame(0.02f);
  expectVec(camNode->transform().position(), Vec3(3, 20, 7) * 0.25f + Vec3(0, 5, -10) * 0.75f);
}

TEST_F(Minimap, DampingAboveOneIsHeldToOne) {
  cam->moveDamping = 3;
  cam->rotationDamping = -2;
  begin();
  rt.frame(0.02f);
  expectVec(camNode->transform().position(), {0, 5, -10});
  EXPECT_NEAR(std::fabs(glm::dot(camNode->transform().rotation(), identityQuat())), 1.f, 1e-5f);
}

// The driving scenes' values: high above, a little behind. A truck backing
// up keeps its heading at the top of the map; with no distance behind, the
// lag of the damping alone would point the map along the motion, turning it
// round as soon as the truck reversed.
TEST_F(Minimap, AReversingTruckKeepsItsHeadingUp) {
  for (float behind : {40.f, 0.f}) {
    SCOPED_TRACE(behind);
    cam->distance = behind;
    cam->height = 300;
    cam->moveDamping = 0.5f;
    cam->rotationDamping = 0.2f;
    truckNode->transform().setPositionAndRotation({0, 0, 0}, quatFromEuler({0, 30, 0}));
    camNode->transform().setPositionAndRotation(cam->goalPosition(), identityQuat());
    begin();
    Vec3 back = -truckNode->transform().forward();
    for (int i = 0; i < 120; ++i) {  // two seconds at 20 km/h backwards
      truckNode->transform().setPosition(truckNode->transform().position() + back * (20.f / 3.6f / 60.f));
      rt.frame(1.f / 60.f);
    }
    Vec3 up = camNode->transform().up();  // the map's top, on the ground
    up.y = 0;
    float turned = std::acos(std::clamp(glm::dot(glm::normalize(up), -back), -1.f, 1.f)) * kRad2Deg;
    if (behind > 0) EXPECT_LT(turned, 2.f);
    else EXPECT_GT(turned, 170.f);
  }
}

TEST_F(Minimap, EmptyTargetStaysPut) {
  cam->target.reset();
  cam->moveDamping = 1;
  begin();
  rt.frame(0.02f);
  expectVec(camNode->transform().position(), {3, 20, 7});
}

}  // namespace
}  // namespace truck
