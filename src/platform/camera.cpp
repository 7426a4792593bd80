/*
 * Maps points between the world, the camera's space and the screen, using the node's position and
 * rotation but not its scale. The viewport and screen projections share one path through
 * worldToCameraMatrix, and screenToWorldPoint undoes it. Nothing is cached, so each call sees the
 * current node, fields and screen.
 */
#include "platform/camera.h"

#include <cmath>

#include "platform/scene.h"

namespace truck {

Vec2 Camera::screenSize() const {
  if (node().scene()) return node().scene()->settings().screen;
  return SceneSettings{}.screen;
}

float Camera::aspect() const {
  // A screen without height gets a ratio of 1, which avoids a division by zero.
  Vec2 s = screenSize();
  return s.y > 0 ? s.x / s.y : 1.f;
}

Vec3 Camera::position() const { return node().transform().position(); }

Vec3 Camera::forward() const { return node().transform().forward(); }

Mat4 Camera::worldToCameraMatrix() const {
  // The node's scale does not stretch the view.
  Mat4 m = glm::mat4_cast(glm::inverse(node().transform().rotation()));
  // Moves the camera to the origin first, then undoes its rotation.
  return m * glm::translate(Mat4(1.f), -position());
}

Mat4 Camera::projectionMatrix() const {
  // Camera space looks along +z, so the left-handed projection applies.
  return glm::perspectiveLH_NO(fieldOfView * kDeg2Rad, aspect(), nearClip, farClip);
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
  Vec3 c = Vec3(worldToCameraMatrix() * Vec4(world, 1.f));
  // At 60 degrees f is about 1.732, so a point 1 up and 1.732 ahead gives ndcY 1, the top edge.
  float f = 1.f / std::tan(fieldOfView * kDeg2Rad * 0.5f);
  // A point in the camera's own plane has no screen point: it goes to infinity.
  float z = c.z != 0.f ? c.z : 1e-12f;
  float ndcX = c.x * f / aspect() / z;
  float ndcY = c.y * f / z;
  return {(ndcX + 1.f) * 0.5f, (ndcY + 1.f) * 0.5f, c.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  Vec3 v = worldToViewportPoint(world);
  Vec2 s = screenSize();
  return {v.x * s.x, v.y * s.y, v.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  Vec2 s = screenSize();
  float f = 1.f / std::tan(fieldOfView * kDeg2Rad * 0.5f);
  // Pixel 1440 of 1920 becomes 0.5; a zero-sized screen counts as its centre.
  float ndcX = s.x > 0 ? screen.x / s.x * 2.f - 1.f : 0.f;
  float ndcY = s.y > 0 ? screen.y / s.y * 2.f - 1.f : 0.f;
  Vec3 c{ndcX * screen.z * aspect() / f, ndcY * screen.z / f, screen.z};
  return position() + node().transform().rotation() * c;
}

Camera* Camera::main(const Scene& scene) {
  Camera* first = nullptr;
  for (Camera* c : scene.findAll<Camera>()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->node().compareTag("MainCamera")) return c;
    // Remembered only as the fallback, since a tagged camera may still follow.
    if (!first) first = c;
  }
  return first;
}

void Camera::describe(Describer& d) {
  d.field("fieldOfView", fieldOfView).field("nearClip", nearClip).field("farClip", farClip);
}

}  // namespace truck
