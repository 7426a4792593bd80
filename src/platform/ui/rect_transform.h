// A UI node's placement on screen: its size in pixels and the pivot its
// position refers to. The node's own position is in pixels, from the
// bottom-left of the screen for a top-level UI node, else from its parent's.
#pragma once
#include "platform/scene/component.h"

namespace truck {

class RectTransform : public Component {
 public:
  Vec2 size{100.f, 100.f};  // width and height in pixels
  Vec2 pivot{0.5f, 0.5f};   // 0..1 across the rectangle; the position's point
  // A panel that, while shown, lies above the rest of the interface and
  // takes every click (a map, an offer, a pause or result panel).
  bool modal = false;

  // The rectangle on screen, bottom-left corner and size, in pixels.
  Vec2 screenPosition() const;
  Vec2 bottomLeft() const { return screenPosition() - pivot * size; }
  bool contains(Vec2 screenPoint) const;

  void describe(Describer& d) override;
};

}  // namespace truck
