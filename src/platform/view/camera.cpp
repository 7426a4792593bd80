/*
 * Converts between world points and screen pixels for a perspective camera, and builds its view
 * and projection matrices. The pixel rectangle sets the aspect, which both point conversions and
 * the projection matrix share, so a change there moves all of them together.
 */
#include "platform/view/camera.h"

#include <cmath>

#include "platform/ui/rect_transform.h"
#include "platform/scene/scene.h"

namespace truck {

Vec2 Camera::screenSize() const {
  if (node().scene()) return node().scene()->settings().screen;
  // Outside a scene, the default settings supply the size.
  return SceneSettings{}.screen;
}

Vec4 Camera::pixelRect() const {
  if (RectTransform* r = targetRect.get()) {
    Vec2 lo = r->bottomLeft();
    return {lo.x, lo.y, r->size.x, r->size.y};
  }
  Vec2 s = screenSize();
  // A viewport of (0.5, 0, 0.5, 1) on a 1920 by 1080 screen gives (960, 0, 960, 1080).
  return {viewport.x * s.x, viewport.y * s.y, viewport.z * s.x, viewport.w * s.y};
}

bool Camera::fullScreen() const {
  return !targetRect && viewport == Vec4(0.f, 0.f, 1.f, 1.f);
}

float Camera::aspect() const {
  Vec4 r = pixelRect();
  // A view without height counts as square, avoiding a division by zero.
  return r.w > 0 ? r.z / r.w : 1.f;
}

Vec3 Camera::position() const { return node().transform().position(); }

Vec3 Camera::forward() const { return node().transform().forward(); }

Mat4 Camera::worldToCameraMatrix() const {
  // The node's scale does not stretch the view.
  Mat4 m = glm::mat4_cast(glm::inverse(node().transform().rotation()));
  return m * glm::translate(Mat4(1.f), -position());
}

Mat4 Camera::projectionMatrix() const {
  // Camera space looks along +z, so the left-handed projection applies.
  return glm::perspectiveLH_NO(fieldOfView * kDeg2Rad, aspect(), nearClip, farClip);
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
  Vec3 c = Vec3(worldToCameraMatrix() * Vec4(world, 1.f));
  float f = 1.f / std::tan(fieldOfView * kDeg2Rad * 0.5f);
  // A point in the camera's own plane has no screen point: it goes to infinity.
  float z = c.z != 0.f ? c.z : 1e-12f;
  // With a 90 degree field f is 1; at aspect 2, camera-space x 2 and depth 2 give 0.5, which is
  // 0.75 across the view.
  float ndcX = c.x * f / aspect() / z;
  float ndcY = c.y * f / z;
  return {(ndcX + 1.f) * 0.5f, (ndcY + 1.f) * 0.5f, c.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  Vec3 v = worldToViewportPoint(world);
  Vec4 r = pixelRect();
  return {r.x + v.x * r.z, r.y + v.y * r.w, v.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  Vec4 r = pixelRect();
  float f = 1.f / std::tan(fieldOfView * kDeg2Rad * 0.5f);
  // In a view without width or height, that coordinate falls back to the centre.
  float ndcX = r.z > 0 ? (screen.x - r.x) / r.z * 2.f - 1.f : 0.f;
  float ndcY = r.w > 0 ? (screen.y - r.y) / r.w * 2.f - 1.f : 0.f;
  // Undoes the projection by multiplying the depth back in, so depth 0 gives the camera's
  // position.
  Vec3 c{ndcX * screen.z * aspect() / f, ndcY * screen.z / f, screen.z};
  return position() + node().transform().rotation() * c;
}

Camera* Camera::main(const Scene& scene) {
  Camera* first = nullptr;
  for (Camera* c : scene.findAll<Camera>()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->node().compareTag("MainCamera")) return c;
    // The loop goes on after this, as a tagged camera may still follow.
    if (!first && c->fullScreen()) first = c;
  }
  return first;
}

void Camera::describe(Describer& d) {
  d.field("fieldOfView", fieldOfView).field("nearClip", nearClip).field("farClip", farClip)
   .field("viewport", viewport).field("targetRect", targetRect).field("depth", depth);
}

}  // namespace truck
