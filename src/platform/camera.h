// A camera: a perspective view from its node along the node's forward axis,
// onto the scene's screen. Projects world points to pixels for markers.
#pragma once
#include "platform/component.h"
#include "platform/math.h"

namespace truck {

class Camera : public Component {
 public:
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.f;

  // The screen this camera draws on, in pixels (the scene's setting).
  Vec2 screenSize() const;
  float aspect() const;
  Vec3 position() const;
  Vec3 forward() const;

  // x and y in pixels from the bottom-left of the screen, z the depth in
  // world units along the view direction (negative behind the camera,
  // where x and y come out mirrored, as the projection divides by depth).
  Vec3 worldToScreenPoint(Vec3 world) const;
  // The same in 0..1 across the screen instead of pixels.
  Vec3 worldToViewportPoint(Vec3 world) const;
  // A screen point (pixels, z the depth) back to the world.
  Vec3 screenToWorldPoint(Vec3 screen) const;

  // World to camera space (x right, y up, z forward) and camera space to
  // OpenGL clip space, for the renderer.
  Mat4 worldToCameraMatrix() const;
  Mat4 projectionMatrix() const;

  // The first enabled camera on an active node, the one tagged
  // "MainCamera" before others; null without any.
  static Camera* main(const Scene& scene);

  void describe(Describer& d) override;
};

}  // namespace truck
