// The scene's user interface as the front end sees it in one frame: every
// active node with a RectTransform, in drawing order (parents before their
// children, later siblings on top, shown modal panels above all the rest),
// with its rectangle on the reference screen, the clip of any scroll view
// it lies in, and the widgets on it.
#pragma once
#include <vector>

#include "platform/core/math.h"

namespace truck {

class Button;
class Image;
class InputField;
class RectTransform;
class Scene;
class SceneNode;
class Slider;
class TextLabel;
class Toggle;

// A rectangle on the reference screen: bottom-left corner and size.
struct UiRect {
  Vec2 lo{0.f}, size{0.f};
  bool contains(Vec2 p) const { return p.x >= lo.x && p.y >= lo.y && p.x <= lo.x + size.x && p.y <= lo.y + size.y; }
  Vec2 centre() const { return lo + size * 0.5f; }
  UiRect intersect(const UiRect& o) const;
};

struct UiItem {
  SceneNode* node = nullptr;
  RectTransform* rect = nullptr;
  UiRect area;             // scaled by the node's scale about its pivot
  int clip = -1;           // index into UiTree::clips, -1 when unclipped
  Image* image = nullptr;  // the enabled widgets on the node
  TextLabel* label = nullptr;
  Button* button = nullptr;
  Toggle* toggle = nullptr;
  Slider* slider = nullptr;
  InputField* input = nullptr;
  // Drags that begin here are told to this node: it carries something
  // beside its RectTransform and any text (a picture, a widget, a script).
  bool dragTarget = false;
  // Pictures and widgets catch the pointer; what lies beneath does not
  // see it. Texts let it through.
  bool catchesPointer() const { return image || button || toggle || slider || input; }
  bool clickable() const;
  // Inside its rectangle and its clip.
  bool hit(Vec2 p, const std::vector<UiRect>& clips) const {
    return area.contains(p) && (clip < 0 || clips[static_cast<size_t>(clip)].contains(p));
  }
};

struct UiTree {
  std::vector<UiItem> items;
  std::vector<UiRect> clips;
  // Where the topmost shown modal panel begins in items (its subtree runs
  // to the end), -1 with none shown. Clicks reach nothing below it.
  int modalStart = -1;

  // Rebuilds the lists from the scene (capacity is kept between frames).
  void collect(const Scene& scene);
  // What a click at a point presses: the topmost item that catches the
  // pointer there, or the nearest of its parents with a widget that takes
  // clicks (a button's label or picture passes the click to the button).
  // Null when the item on top takes no click, and outside a shown modal
  // panel.
  const UiItem* clickableAt(Vec2 p) const;
  // The topmost drag target at a point, or null.
  const UiItem* dragTargetAt(Vec2 p) const;
  const UiItem* find(const SceneNode* node) const;

 private:
  void visit(SceneNode& node, int clip, bool deferModal);
  struct Deferred {
    SceneNode* node;
    int clip;
  };
  std::vector<Deferred> deferred_;
};

// A UI node's rectangle on the reference screen, with its scale applied.
UiRect uiRectOf(const RectTransform& rect);

}  // namespace truck
