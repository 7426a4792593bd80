// Vectors, quaternions and the game's angle conventions: y up, z forward,
// x right; Euler degrees applied z, then x, then y about world axes.
#pragma once
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace truck {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Color = glm::vec4;
using Mat4 = glm::mat4;

constexpr float kRad2Deg = 57.29578f;
constexpr float kDeg2Rad = 0.0174532924f;

inline Quat identityQuat() { return Quat(1.f, 0.f, 0.f, 0.f); }
// Euler degrees (x, y, z) to a rotation: q = qy * qx * qz.
Quat quatFromEuler(Vec3 degrees);
// Its two halves, for a caller whose heading and pitch hold while the roll
// changes: quatFromEuler({x, y, z}) is withRoll(headingPitch(y, x), z), to
// the bit.
Quat headingPitch(float yDegrees, float xDegrees);
Quat withRoll(Quat headingPitch, float zDegrees);
// Back to Euler degrees, each in [0, 360), x within 90 degrees of level.
Vec3 eulerFromQuat(Quat q);
// Its y alone (the heading), the same to the bit, without the other two.
float yawFromQuat(Quat q);
// quatFromEuler({0, yawFromQuat(q), 0}): the turn of q's heading alone, as a
// mark kept level over a vehicle takes it.
Quat levelTurn(Quat q);
// Points the forward axis along dir with up as near the given up as it can.
Quat lookRotation(Vec3 dir, Vec3 up = Vec3(0, 1, 0));
Quat angleAxis(float degrees, Vec3 axis);
// Degrees wrapped into [0, 360).
float wrap360(float degrees);
// Shortest signed difference b - a in degrees, in (-180, 180].
float deltaAngle(float a, float b);

// The same bits: a signed zero and its opposite, or two NaNs, tell apart,
// so a result kept for one may stand for the other only then.
inline bool bitwiseEqual(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool bitwiseEqual(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool bitwiseEqual(const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// quatFromEuler of the last angles asked, worked out again only when they
// change: a script turning by the same angles every frame asks the same.
class EulerTurn {
 public:
  Quat operator()(Vec3 degrees) {
    if (!known_ || !bitwiseEqual(degrees, degrees_)) {
      degrees_ = degrees;
      turn_ = quatFromEuler(degrees);
      known_ = true;
    }
    return turn_;
  }

 private:
  Vec3 degrees_{0.f};
  Quat turn_ = identityQuat();
  bool known_ = false;
};

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

}  // namespace truck
