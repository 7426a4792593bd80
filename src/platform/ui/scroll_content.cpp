/*
 * Shifts the content node from a rest position by an offset, clamped to how far the content
 * exceeds its parent's size. Each late update sums drags and wheel into one delta, which goes
 * through scrollBy(), scrollTo() and apply(). The rest position is captured once, before the first
 * move, so later offsets do not build up in it.
 */
#include "platform/ui/scroll_content.h"

#include <algorithm>

#include "platform/ui/rect_transform.h"
#include "platform/scene/runtime.h"

namespace truck {

Vec2 ScrollContent::maxOffset() const {
  auto* content = node().get<RectTransform>();
  SceneNode* view = node().parent();
  auto* viewRect = view ? view->get<RectTransform>() : nullptr;
  if (!content || !viewRect) return Vec2(0.f);
  // Content smaller than the view gives 0 rather than a negative limit, which std::clamp could not
  // take as its upper bound.
  return glm::max(content->size - viewRect->size, Vec2(0.f));
}

void ScrollContent::start() {
  if (placed_) return;  // scrolled before the scene started: rest is known
  rest_ = transform().localPosition();
  placed_ = true;
}

// Dragging left reveals what lies to the right, so a delta of (-10, 0) raises offset_.x by 10.
void ScrollContent::scrollBy(Vec2 delta) { scrollTo(offset_ + Vec2(-delta.x, delta.y)); }

void ScrollContent::scrollTo(Vec2 offset) {
  Vec2 most = maxOffset();
  offset_.x = horizontal ? std::clamp(offset.x, 0.f, most.x) : 0.f;
  offset_.y = vertical ? std::clamp(offset.y, 0.f, most.y) : 0.f;
  apply();
}

void ScrollContent::apply() {
  if (!placed_) start();
  Vec3 want = rest_ + Vec3(-offset_.x, offset_.y, 0.f);
  if (transform().localPosition() != want) transform().setLocalPosition(want);
}

void ScrollContent::lateUpdate() {
  Input& in = runtime().input();
  SceneNode* view = node().parent();
  Vec2 delta{0.f};
  for (auto& e : in.dragEvents()) {
    auto* t = dynamic_cast<SceneNode*>(e.target.get());
    if (e.phase != DragPhase::Drag || !t) continue;
    // Drags that begin on a descendant, such as a button, or on the bare view scroll too.
    if (t == &node() || t->isChildOf(node()) || t == view) delta += e.delta;
  }
  if (float wheel = in.axis("Mouse ScrollWheel"); wheel != 0.f) {
    auto* viewRect = view ? view->get<RectTransform>() : nullptr;
    // Wheel up shows what lies above.
    if (!viewRect || viewRect->contains(in.pointerPosition())) delta.y -= wheel * scrollSensitivity;
  }
  // Clamped every frame: the content may have shrunk or the view grown.
  scrollBy(delta);
}

void ScrollContent::describe(Describer& d) {
  d.field("vertical", vertical).field("horizontal", horizontal).field("scrollSensitivity", scrollSensitivity);
}

}  // namespace truck
