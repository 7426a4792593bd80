// Axis and angle conventions of transforms.
#include <gtest/gtest.h>

#include "platform/scene/runtime.h"

namespace truck {
namespace {

void expectVec(Vec3 got, Vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

TEST(Angles, EulerRoundTripsIntoZeroTo360) {
  struct Case {
    Vec3 in, out;
  } cases[] = {{{0, 30, 180}, {0, 30, 180}},   {{-10, 0, 0}, {350, 0, 0}},    {{10, -90, 5}, {10, 270, 5}},
               {{0, 720.5f, 0}, {0, 0.5f, 0}}, {{45, 45, 45}, {45, 45, 45}}, {{180, 0, 0}, {0, 180, 180}}};
  for (auto c : cases) expectVec(eulerFromQuat(quatFromEuler(c.in)), c.out, 2e-3f);
}

TEST(Angles, PositiveYawTurnsForwardRightAndPositivePitchDown) {
  expectVec(quatFromEuler({0, 90, 0}) * kForward, {1, 0, 0});
  expectVec(quatFromEuler({90, 0, 0}) * kForward, {0, -1, 0});
  // z first, then x, then y, about world axes
  Quat q = quatFromEuler({90, 90, 0});
  expectVec(q * kUp, quatFromEuler({0, 90, 0}) * (quatFromEuler({90, 0, 0}) * kUp));
}

TEST(Angles, LookRotationPointsForwardWithWorldUp) {
  Quat q = lookRotation({1, 0, 1});
  expectVec(q * kForward, glm::normalize(Vec3(1, 0, 1)));
  expectVec(eulerFromQuat(q), {0, 45, 0});
  expectVec(eulerFromQuat(lookRotation({0, -1, 0})) , {90, 0, 0});
}

TEST(TransformTree, WorldValuesComeThroughParents) {
  Runtime rt;
  Scene& s = rt.scene();
  SceneNode& p = s.createNode("P");
  SceneNode& c = s.createNode("C", &p);
  p.transform().setPosition({10, 0, 0});
  p.transform().setEulerAngles({0, 90, 0});
  p.transform().setLocalScale({2, 2, 2});
  c.transform().setLocalPosition({0, 0, 1});
  expectVec(c.transform().position(), {12, 0, 0});
  expectVec(c.transform().eulerAngles(), {0, 90, 0});
  c.transform().setPosition({10, 0, -4});
  expectVec(c.transform().localPosition(), {2, 0, 0});
  // re-parenting keeps the world placement
  c.setParent(nullptr);
  expectVec(c.transform().position(), {10, 0, -4});
  expectVec(c.transform().lossyScale(), {2, 2, 2});
}

TEST(TransformTree, PathsFindNodesByNameAndIndex) {
  Runtime rt;
  Scene& s = rt.scene();
  SceneNode& list = s.createNode("List");
  s.createNode("Item", &list);
  SceneNode& second = s.createNode("Item", &list);
  EXPECT_EQ(s.findNode("/List/Item[1]"), &second);
  EXPECT_EQ(s.findNode("/List/Item[2]"), nullptr);
  EXPECT_EQ(s.findNode("/List/Nope"), nullptr);
  EXPECT_EQ(second.path(), "/List/Item");
}

}  // namespace
}  // namespace truck
