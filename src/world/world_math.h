// The small numeric steps the world's cameras, arrows and markers share:
// clamped lerps, quaternion blending, headings and the damped spring, all
// in 32-bit floats so results match frame for frame.
#pragma once
#include <cmath>

#include "platform/core/math.h"

namespace truck::worldmath {

inline float clamp01(float t) { return t < 0.f ? 0.f : (t > 1.f ? 1.f : t); }

// a + (b - a) * t, t held to 0..1.
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline Vec3 lerp(Vec3 a, Vec3 b, float t) {
  t = clamp01(t);
  return a + (b - a) * t;
}

// Unit vector, or zero for a vector too short to have a direction.
Vec3 normalizedOrZero(Vec3 v);

// Component-wise blend of two rotations, renormalised. The target is taken
// on the same hemisphere as the start, so the blend never runs the long way
// round (or through zero) for the same rotation written with opposite signs.
Quat nlerp(Quat a, Quat b, float t);

// atan2(a, b) in degrees: the angle of the point whose ordinate is a and
// abscissa is b.
inline float atan2Deg(float a, float b) { return std::atan2(a, b) * kRad2Deg; }

// A critically damped spring from current towards target; velocity carries
// over between calls. A smoothing time of 0 counts as a tiny positive time.
// A step of no time leaves value and velocity as they are.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt);
// The same, the shortest way round the circle of degrees.
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt);

}  // namespace truck::worldmath
