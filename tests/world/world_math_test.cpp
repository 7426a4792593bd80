// The shared numeric steps: quaternion blending and the damped spring.
#include "world/world_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace truck {
namespace {

using namespace worldmath;

// Checks nlerp and the smoothDamp pair as plain functions, with no scene or runtime. Blends are
// compared through dot products, where 1 means the same rotation, by absolute value when the sign
// may differ. The spring keeps its velocity in the caller's variable, so repeated calls must pass
// the same one.
TEST(QuaternionBlend, SameRotationWithOppositeSignsStaysPut) {
  Quat q = quatFromEuler({10, 70, 0});
  Quat out = nlerp(q, -q, 0.5f);
  EXPECT_NEAR(std::fabs(glm::dot(out, q)), 1.f, 1e-6f);
}

TEST(QuaternionBlend, EndsAreExactAndTheResultIsUnit) {
  Quat a = quatFromEuler({0, 0, 0}), b = quatFromEuler({0, 90, 0});
  EXPECT_NEAR(glm::dot(nlerp(a, b, 1.f), b), 1.f, 1e-6f);
  EXPECT_NEAR(glm::dot(nlerp(a, b, 0.f), a), 1.f, 1e-6f);
  EXPECT_NEAR(glm::length(nlerp(a, b, 0.3f)), 1.f, 1e-6f);
  // Halfway between two headings is the heading halfway between them.
  EXPECT_NEAR(eulerFromQuat(nlerp(a, b, 0.5f)).y, 45.f, 1e-3f);
}

TEST(DampedSpring, ApproachesWithoutOvershootAndSettles) {
  float v = 0, x = 0;
  float prev = 0;
  for (int i = 0; i < 120; ++i) {
    x = smoothDamp(x, 10.f, v, 0.3f, 1.f / 60);
    EXPECT_GE(x, prev);
    EXPECT_LE(x, 10.f);
    prev = x;
  }
  EXPECT_NEAR(x, 10.f, 1e-2f);
}

TEST(DampedSpring, ZeroSmoothingTimeArrivesAlmostAtOnce) {
  float v = 0;
  float x = smoothDamp(0.f, 10.f, v, 0.f, 1.f / 60);
  EXPECT_NEAR(x, 10.f, 1e-3f);
}

TEST(DampedSpring, AStepOfNoTimeChangesNothing) {
  float v = 3.f;
  // Already on target with no time passing, a speed worked out as change over time would be 0/0; v
  // must keep its 3.
  EXPECT_FLOAT_EQ(smoothDamp(4.f, 4.f, v, 0.3f, 0.f), 4.f);
  EXPECT_FLOAT_EQ(v, 3.f);
  EXPECT_FALSE(std::isnan(v));
}

TEST(DampedSpring, AnglesGoTheShortWayRound) {
  float v = 0;
  float a = smoothDampAngle(350.f, 10.f, v, 0.1f, 1.f / 60);
  // The result is not wrapped: it heads for 370, hence deltaAngle for the final comparison with
  // 10.
  EXPECT_GT(a, 350.f);  // up through 360, not down through 180
  for (int i = 0; i < 120; ++i) a = smoothDampAngle(a, 10.f, v, 0.1f, 1.f / 60);
  EXPECT_NEAR(deltaAngle(a, 10.f), 0.f, 1e-2f);
}

}  // namespace
}  // namespace truck
