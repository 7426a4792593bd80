/*
 * Keeps two sets of values: the wanted yaw, pitch and distance, and the current ones that ease
 * towards them. update notes whether one finger is down; lateUpdate turns that finger's movement
 * into wanted angles, eases and clamps the current ones, and places the camera. SetValues writes
 * the same wanted angles, so scene events and drags share one path.
 */
#include "world/menu_camera_x.h"

#include "platform/scene/runtime.h"
#include "world/world_math.h"

namespace truck {

// With limits -20 and 80, 370 first becomes 10 and is kept, while 350 is not wrapped and ends at
// 80.
float MenuCameraX::ClampAngle(float angle, float min, float max) {
  if (angle < -360.f) angle += 360.f;
  if (angle > 360.f) angle -= 360.f;
  return angle < min ? min : (angle > max ? max : angle);
}

void MenuCameraX::SetValues(float xVal, float yVal) {
  velX = xVal;
  velY = yVal;
}

void MenuCameraX::MouseOverOrbitArea(bool isOver) { canOrbit = isOver; }

void MenuCameraX::start() {
  canOrbit = true;
  // The wanted distance starts at the current one, so a distance within its limits does not drift
  // at the start.
  newDistance = distance;
  // The opening glide: from the scene's angles to this view of the truck.
  velX = -4.f;
  velY = 18.f;
  allowTouchOrbit = true;
}

void MenuCameraX::update() { orbit = runtime().input().touchCount() == 1; }

void MenuCameraX::lateUpdate() {
  if (!target) return;
  Runtime& rt = runtime();
  const Input& in = rt.input();
  if (canOrbit && orbit && in.touchCount() > 0) {
    const Touch& t = in.getTouch(0);
    if (t.phase == TouchPhase::Moved) {
      touch = t;
      // The movement is not scaled by frame time, so the turn follows the finger's travel: 10
      // units at a speed of 120 add 10 * 120 * 0.02 = 24 degrees.
      velX += t.deltaPosition.x * xSpeed * 0.02f;
      velY -= t.deltaPosition.y * ySpeed * 0.02f;
    }
  }
  float dt = rt.deltaTime();
  // The frame time itself is the fraction: at 0.02 s, a gap of 10 degrees closes by 0.2.
  y = worldmath::lerp(y, velY, dt);
  x = worldmath::lerp(x, velX, dt);
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  // The wanted pitch is held too, so reversing a drag answers at once.
  velY = ClampAngle(velY, yMinLimit, yMaxLimit);
  Quat rotation = quatFromEuler({y, x, 0.f});

  newDistance = newDistance < distanceMin ? distanceMin : (newDistance > distanceMax ? distanceMax : newDistance);
  newDistance -= in.axis("Mouse ScrollWheel") * zoomMultiplier;
  distance = worldmath::lerp(distance, newDistance, dt);

  // The offset lies on the rotated z axis, so yaw and pitch move the camera over a sphere of
  // radius distance around the target.
  transform().setPositionAndRotation(target->transform().position() + rotation * Vec3(0.f, 0.f, -distance), rotation);
}

void MenuCameraX::describe(Describer& d) {
  d.field("target", target)
      .field("zoomMultiplier", zoomMultiplier)
      .field("xSpeed", xSpeed)
      .field("ySpeed", ySpeed)
      .field("yMinLimit", yMinLimit)
      .field("yMaxLimit", yMaxLimit)
      .field("distanceMin", distanceMin)
      .field("distanceMax", distanceMax)
      .field("newDistance", newDistance)
      .field("orbit", orbit)
      .field("allowTouchOrbit", allowTouchOrbit)
      .field("canOrbit", canOrbit)
      .field("distance", distance)
      .field("x", x)
      .field("y", y)
      .field("velX", velX)
      .field("velY", velY)
      .call("SetValues", &MenuCameraX::SetValuesPair)
      .call("MouseOverOrbitArea", &MenuCameraX::MouseOverOrbitArea);
}

}  // namespace truck
