/*
 * Flattens the scene's active nodes into a list in drawing order and answers pointer questions
 * against that list. A depth-first walk writes items and clips, setting modal panels aside to be
 * walked afterwards, so the end of the list is what lies on top. Hit tests then read the list
 * backwards. Items hold raw pointers into the scene, so the list must be collected again after the
 * scene changes.
 */
#include "frontend/ui_tree.h"

#include <algorithm>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/scene/scene.h"
#include "platform/ui/scroll_content.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_label.h"
#include "platform/ui/toggle.h"

namespace truck {

UiRect UiRect::intersect(const UiRect& o) const {
  // Rectangles that don't overlap give a size of zero, not a negative one: 0 to 10 against 20 to
  // 30 yields -10, raised to 0.
  Vec2 a = glm::max(lo, o.lo), b = glm::min(lo + size, o.lo + o.size);
  return {a, glm::max(b - a, Vec2(0.f))};
}

UiRect uiRectOf(const RectTransform& rect) {
  Vec3 s = rect.node().transform().lossyScale();
  Vec2 size = rect.size * Vec2(s.x, s.y);
  // The screen position is that of the pivot, so the corner lies pivot * size before it. A 40 by
  // 20 node at scale 2 with its pivot in the middle, placed at (100, 50), measures 80 by 40 and
  // starts at (60, 30).
  return {rect.screenPosition() - rect.pivot * size, size};
}

namespace {

template <class T>
T* enabledOn(const SceneNode& n) {
  T* c = n.get<T>();
  return c && c->enabled() ? c : nullptr;
}

}  // namespace

void UiTree::collect(const Scene& scene) {
  items.clear();
  clips.clear();
  deferred_.clear();
  modalStart = -1;
  for (auto& root : scene.roots())
    if (root->activeInHierarchy()) visit(*root, -1, true);
  // Modal panels go after everything else, in the order met; one shown
  // inside another is met while visiting it and lands above it.
  for (size_t i = 0; i < deferred_.size(); ++i) {
    // Visiting a panel may append to deferred_, so the loop goes by index and reads the size
    // afresh. The last panel visited leaves its start in modalStart.
    modalStart = static_cast<int>(items.size());
    visit(*deferred_[i].node, deferred_[i].clip, false);
  }
}

// deferModal is false just for a panel taken from the deferred list, which would otherwise be put
// off again; its children pass true. A node without a RectTransform adds no item, but its children
// are still visited.
void UiTree::visit(SceneNode& node, int clip, bool deferModal) {
  if (auto* rect = node.get<RectTransform>()) {
    if (rect->modal && deferModal) {
      deferred_.push_back({&node, clip});
      return;
    }
    // Scrolled content shows only inside its view, the parent's rectangle.
    if (auto* scroll = node.get<ScrollContent>(); scroll && scroll->enabled()) {
      if (SceneNode* view = node.parent())
        if (auto* viewRect = view->get<RectTransform>()) {
          UiRect r = uiRectOf(*viewRect);
          if (clip >= 0) r = r.intersect(clips[static_cast<size_t>(clip)]);
          clips.push_back(r);
          clip = static_cast<int>(clips.size()) - 1;
        }
    }
    UiItem it;
    it.node = &node;
    it.rect = rect;
    it.area = uiRectOf(*rect);
    it.clip = clip;
    it.image = enabledOn<Image>(node);
    it.label = enabledOn<TextLabel>(node);
    it.button = enabledOn<Button>(node);
    it.toggle = enabledOn<Toggle>(node);
    it.slider = enabledOn<Slider>(node);
    it.input = enabledOn<InputField>(node);
    for (auto& c : node.components())
      if (c.get() != rect && c.get() != it.label) it.dragTarget = true;
    items.push_back(it);
  }
  for (auto& child : node.children())
    if (child->activeInHierarchy()) visit(*child, clip, true);
}

bool UiItem::clickable() const {
  return (button && button->canPress()) || (toggle && toggle->interactable) || (slider && slider->interactable) ||
         (input && input->interactable);
}

const UiItem* UiTree::clickableAt(Vec2 p) const {
  const UiItem* top = nullptr;
  // The reverse walk stops at modalStart: with 10 items and a panel from index 6, items 9 down to
  // 6 are tried.
  for (auto it = items.rbegin(); it != items.rend() - std::max(modalStart, 0) && !top; ++it)
    if (it->catchesPointer() && it->hit(p, clips)) top = &*it;
  for (const SceneNode* n = top ? top->node : nullptr; n; n = n->parent())
    if (const UiItem* item = n == top->node ? top : find(n)) {
      if (item->clickable()) return item;
      // A widget that takes no click now (a disabled button) keeps it.
      if (item->button || item->toggle || item->slider || item->input) return nullptr;
    }
  return nullptr;
}

// Unlike a click, a drag does not climb to the parents; items that are no drag target are passed
// over.
const UiItem* UiTree::dragTargetAt(Vec2 p) const {
  for (auto it = items.rbegin(); it != items.rend() - std::max(modalStart, 0); ++it)
    if (it->dragTarget && it->hit(p, clips)) return &*it;
  return nullptr;
}

const UiItem* UiTree::find(const SceneNode* node) const {
  for (auto& it : items)
    if (it.node == node) return &it;
  return nullptr;
}

}  // namespace truck
