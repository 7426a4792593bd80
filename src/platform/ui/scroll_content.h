// Scrolled content: the node of a list larger than the view (its parent's
// rectangle) that drags and the scroll wheel move within it. Scrolled down
// to the top edge at rest; never past either end.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/math.h"

namespace truck {

class ScrollContent : public GameScript {
 public:
  bool vertical = true;
  bool horizontal = false;
  float scrollSensitivity = 400.f;  // pixels per unit of the scroll-wheel axis

  // How far the content is moved from rest: x leftwards, y upwards, pixels.
  Vec2 scrollOffset() const { return offset_; }
  // Moves the content by a drag's movement (up shows what lies below).
  void scrollBy(Vec2 delta);
  void scrollTo(Vec2 offset);
  // The furthest the content can move: how much larger than the view it is.
  Vec2 maxOffset() const;

  void start() override;
  // This frame's drags on the content, its entries or its view, and the
  // wheel while the pointer is over the view.
  void lateUpdate() override;
  void describe(Describer& d) override;

 private:
  void apply();
  Vec2 offset_{0.f};
  Vec3 rest_{0.f};
  bool placed_ = false;
};

}  // namespace truck
