#include "world/world_math.h"

#include <cmath>

namespace truck::worldmath {

Vec3 normalizedOrZero(Vec3 v) {
  float len = glm::length(v);
  return len > 1e-5f ? v / len : Vec3(0.f);
}

Quat nlerp(Quat a, Quat b, float t) {
  t = clamp01(t);
  if (glm::dot(a, b) < 0.f) b = -b;
  Quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  return len > 0.f ? Quat(q.w / len, q.x / len, q.y / len, q.z / len) : identityQuat();
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  if (!(dt > 0.f)) return current;  // paused: dividing by the step below would poison velocity
  smoothTime = smoothTime > 0.0001f ? smoothTime : 0.0001f;
  float omega = 2.f / smoothTime;
  float x = omega * dt;
  // A close fit of exp(-x) that stays stable for large steps.
  float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  // Never pass the target: land on it and stop there.
  if ((target - current > 0.f) == (out > target)) {
    out = target;
    velocity = 0.f;
  }
  return out;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
  return smoothDamp(current, current + deltaAngle(current, target), velocity, smoothTime, dt);
}

}  // namespace truck::worldmath
