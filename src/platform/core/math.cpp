#include "platform/core/math.h"

#include <cmath>

namespace truck {

Quat angleAxis(float degrees, Vec3 axis) { return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis)); }

namespace {

// angleAxis about one of the unit axes, to the bit: normalising such an
// axis leaves it as it is, and a zero angle's sine is the angle itself
// (signed zero kept) and its cosine 1, as the library's functions return.
// Euler angles are mostly level (zero x and z), so most turns skip both.
Quat turnAboutUnitAxis(float degrees, Vec3 axis) {
  float half = degrees * kDeg2Rad * 0.5f;
  if (half == 0.f) return Quat(1.f, axis * half);
  float s = std::sin(half);
  return Quat(std::cos(half), axis * s);
}

glm::mat3 rotationMatrix(Quat q) { return glm::mat3_cast(glm::normalize(q)); }

// m[col][row]; the rotation is Ry * Rx * Rz, so row 1 column 2 is -sin(x).
float sinPitch(const glm::mat3& m) {
  float sx = -m[2][1];
  return sx > 1.f ? 1.f : (sx < -1.f ? -1.f : sx);
}

float yawRadians(const glm::mat3& m, float sx) {
  auto M = [&](int r, int c) { return m[c][r]; };
  // Looking straight up or down: the roll folds into the heading.
  return std::fabs(sx) < 0.99999f ? std::atan2(M(0, 2), M(2, 2)) : std::atan2(-M(2, 0), M(0, 0));
}

}  // namespace

Quat headingPitch(float y, float x) { return turnAboutUnitAxis(y, kUp) * turnAboutUnitAxis(x, kRight); }

Quat withRoll(Quat yx, float z) { return yx * turnAboutUnitAxis(z, kForward); }

Quat quatFromEuler(Vec3 d) { return withRoll(headingPitch(d.y, d.x), d.z); }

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
  glm::mat3 m = rotationMatrix(q);
  auto M = [&](int r, int c) { return m[c][r]; };
  float sx = sinPitch(m);
  float x = std::asin(sx);
  float y = yawRadians(m, sx);
  float z = std::fabs(sx) < 0.99999f ? std::atan2(M(1, 0), M(1, 1)) : 0.f;
  return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

float yawFromQuat(Quat q) {
  glm::mat3 m = rotationMatrix(q);
  return wrap360(yawRadians(m, sinPitch(m)) * kRad2Deg);
}

Quat levelTurn(Quat q) {
  // The marks over the truck (on the minimap and the big map) each ask for
  // its heading every frame: the second asks the same.
  thread_local Quat lastIn, lastOut;
  thread_local bool known = false;
  if (!known || !bitwiseEqual(q, lastIn)) {
    lastIn = q;
    lastOut = quatFromEuler({0.f, yawFromQuat(q), 0.f});
    known = true;
  }
  return lastOut;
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
