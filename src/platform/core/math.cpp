#include "platform/core/math.h"

#include <cmath>

namespace truck {

Quat angleAxis(float degrees, Vec3 axis) { return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis)); }

Quat quatFromEuler(Vec3 d) {
  return angleAxis(d.y, kUp) * angleAxis(d.x, kRight) * angleAxis(d.z, kForward);
}

float wrap360(float degrees) {
  float r = std::fmod(degrees, 360.f);
  if (r < 0) r += 360.f;
  if (r >= 360.f) r -= 360.f;
  return r;
}

float deltaAngle(float a, float b) {
  float d = wrap360(b - a);
  return d > 180.f ? d - 360.f : d;
}

Vec3 eulerFromQuat(Quat q) {
  // m[col][row]; the rotation is Ry * Rx * Rz, so row 1 column 2 is -sin(x).
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto M = [&](int r, int c) { return m[c][r]; };
  float sx = -M(1, 2);
  sx = sx > 1.f ? 1.f : (sx < -1.f ? -1.f : sx);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(M(0, 2), M(2, 2));
    z = std::atan2(M(1, 0), M(1, 1));
  } else {
    // Looking straight up or down: the roll folds into the heading.
    z = 0.f;
    y = std::atan2(-M(2, 0), M(0, 0));
  }
  return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

Quat lookRotation(Vec3 dir, Vec3 up) {
  float len = glm::length(dir);
  if (len < 1e-6f) return identityQuat();
  Vec3 f = dir / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Straight along up: any heading will do; keep x as the right axis.
    Vec3 u = glm::normalize(glm::cross(f, kRight));
    return glm::normalize(glm::quat_cast(glm::mat3(glm::cross(u, f), u, f)));
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

}  // namespace truck
