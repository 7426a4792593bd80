// A camera: a perspective view from its node along the node's forward axis,
// onto the scene's screen, or onto a part of it (a viewport, or a user-
// interface rectangle such as a minimap frame). Projects world points to
// pixels for markers.
#pragma once
#include "platform/scene/component.h"
#include "platform/core/link.h"
#include "platform/core/math.h"

namespace truck {

class RectTransform;

class Camera : public Component {
 public:
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.f;
  // The part of the screen drawn on: x, y, width, height in 0..1 from the
  // bottom-left.
  Vec4 viewport{0.f, 0.f, 1.f, 1.f};
  // A user-interface rectangle drawn into instead of the viewport, in its
  // place among the interface (a minimap's frame); the view shows only
  // while that node is active.
  Link<RectTransform> targetRect;
  // Cameras draw in rising depth, the later ones on top.
  float depth = 0.f;

  // The screen this camera draws on, in pixels (the scene's setting).
  Vec2 screenSize() const;
  // Where on that screen its view lies: bottom-left corner and size, pixels.
  Vec4 pixelRect() const;
  // Draws over the whole screen (no target rectangle, a full viewport).
  bool fullScreen() const;
  // Width over height of its view.
  float aspect() const;
  Vec3 position() const;
  Vec3 forward() const;

  // x and y in pixels from the bottom-left of the screen (within the view's
  // rectangle for a camera on part of it), z the depth in
  // world units along the view direction (negative behind the camera,
  // where x and y come out mirrored, as the projection divides by depth).
  Vec3 worldToScreenPoint(Vec3 world) const;
  // The same in 0..1 across the view instead of pixels.
  Vec3 worldToViewportPoint(Vec3 world) const;
  // A screen point (pixels, z the depth) back to the world.
  Vec3 screenToWorldPoint(Vec3 screen) const;

  // World to camera space (x right, y up, z forward) and camera space to
  // OpenGL clip space, for the renderer.
  Mat4 worldToCameraMatrix() const;
  Mat4 projectionMatrix() const;

  // The first enabled camera on an active node, the one tagged
  // "MainCamera" before others; a camera on part of the screen only when
  // so tagged. Null without any.
  static Camera* main(const Scene& scene);

  void describe(Describer& d) override;
};

}  // namespace truck
