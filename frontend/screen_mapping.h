// How the scene's reference screen (its settings' size in pixels, y up from
// the bottom-left) sits in the window: scaled evenly to fit, centred, with
// bars where the shapes differ. UI, 3D views and the pointer all go through
// it, so what the game computes in screen pixels lands where it is drawn.
#pragma once
#include <algorithm>
#include <cmath>

#include "platform/core/math.h"

namespace truck {

struct ScreenMapping {
  Vec2 reference{1280.f, 720.f};  // the scene's screen
  Vec2 window{1280.f, 720.f};     // window size in points (y down)
  Vec2 pixelsPerPoint{1.f, 1.f};  // drawable pixels per window point
  float scale = 1.f;              // window points per reference pixel
  Vec2 offset{0.f};               // top-left of the reference screen, points

  static ScreenMapping fit(Vec2 reference, Vec2 window, Vec2 drawable) {
    ScreenMapping m;
    m.reference = glm::max(reference, Vec2(1.f));
    m.window = glm::max(window, Vec2(1.f));
    m.pixelsPerPoint = drawable / m.window;
    m.scale = std::min(m.window.x / m.reference.x, m.window.y / m.reference.y);
    m.offset = (m.window - m.reference * m.scale) * 0.5f;
    return m;
  }

  // A reference point (y up) to window points (y down), and back.
  Vec2 toWindow(Vec2 p) const { return {offset.x + p.x * scale, offset.y + (reference.y - p.y) * scale}; }
  Vec2 fromWindow(Vec2 w) const { return {(w.x - offset.x) / scale, reference.y - (w.y - offset.y) / scale}; }
  // A reference rectangle (bottom-left, size) to its window top-left and
  // bottom-right corners.
  void rectToWindow(Vec2 bottomLeft, Vec2 size, Vec2& topLeft, Vec2& bottomRight) const {
    topLeft = toWindow({bottomLeft.x, bottomLeft.y + size.y});
    bottomRight = toWindow({bottomLeft.x + size.x, bottomLeft.y});
  }
  // A reference rectangle as a GL viewport: drawable pixels from the
  // window's bottom-left (x, y, width, height).
  glm::ivec4 glViewport(Vec4 r) const {
    Vec2 tl, br;
    rectToWindow({r.x, r.y}, {r.z, r.w}, tl, br);
    float x0 = tl.x * pixelsPerPoint.x, x1 = br.x * pixelsPerPoint.x;
    float y0 = (window.y - br.y) * pixelsPerPoint.y, y1 = (window.y - tl.y) * pixelsPerPoint.y;
    auto ix0 = static_cast<int>(std::lround(x0)), iy0 = static_cast<int>(std::lround(y0));
    return {ix0, iy0, static_cast<int>(std::lround(x1)) - ix0, static_cast<int>(std::lround(y1)) - iy0};
  }
};

}  // namespace truck
