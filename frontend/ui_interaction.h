// The pointer and the keyboard as the game sees them: the left button is a
// finger on the screen (a second finger mirrors it about where it went
// down while a ctrl key is held, for pinches), a press and release on a
// widget clicks it, a movement past a few pixels is a drag told to the node
// it began on, a slider follows the pointer, an input field takes typed
// text until Return, a click elsewhere or Escape. Keys reach the game while
// no field is being edited, and press the topmost button that has the key
// as its own (Escape, a pause button). On a touch screen the first finger
// down is the pointer, every other finger a touch of its own, and fingers
// on the driving controls hold their keys.
#pragma once
#include <map>
#include <string>

#include "frontend/input_events.h"
#include "frontend/keyboard.h"
#include "frontend/touch_controls.h"
#include "frontend/ui_tree.h"
#include "platform/core/link.h"

namespace truck {

class InputField;
class Runtime;

class UiInteraction {
 public:
  // How far, in reference pixels, the pointer moves before a press is a drag.
  static constexpr float kDragThreshold = 6.f;

  explicit UiInteraction(Runtime& rt) : rt_(rt) {}

  // Hands one event to the game; tree is the interface as drawn last.
  void handle(const InputEvent& e, const UiTree& tree);
  // Once a frame, before the runtime's frame: the driving axes.
  void update(float dt);
  // Forgets the pointer and keys (the window lost focus).
  void reset();

  // For drawing: the widget under the pointer and the one held down.
  const SceneNode* hovered() const { return hovered_.get(); }
  const SceneNode* pressed() const { return pressed_.get(); }
  // The field being typed into and its text so far.
  const InputField* editing() const { return editing_.get(); }
  const std::string& editText() const { return editBuffer_; }
  const KeyboardAxes& keys() const { return keys_; }
  const TouchControls& touchControls() const { return touch_; }
  // A device that has a touch screen shows the driving controls from the
  // start, before its first touch.
  void setTouchDevice(bool has) { touch_.setTouchDevice(has); }
  Vec2 pointer() const { return pointer_; }

 private:
  void pointerDown(const InputEvent& e, const UiTree& tree);
  void pointerMove(const InputEvent& e, const UiTree& tree);
  void pointerUp(const InputEvent& e, const UiTree& tree);
  void key(const InputEvent& e, const UiTree& tree);
  // Presses the topmost button drawn with that key as its own.
  bool pressButtonWithKey(const std::string& key, const UiTree& tree);
  void touch(const InputEvent& e, const UiTree& tree);
  void applyKeys(const TouchControls::Keys& k);
  void beginEdit(InputField& field);
  void endEdit(bool keep);
  void slide(Vec2 p, const UiTree& tree);
  Vec2 secondFinger(Vec2 p) const { return 2.f * pressAt_ - p; }

  Runtime& rt_;
  KeyboardAxes keys_;
  Vec2 pointer_{0.f};
  bool down_ = false, dragging_ = false, twoFingers_ = false, onOverlay_ = false;
  Vec2 pressAt_{0.f};
  Link<SceneNode> pressed_, dragTarget_, hovered_;
  int overlayChoice_ = -1;
  Link<InputField> editing_;
  std::string editBuffer_;
  TouchControls touch_;
  long long pointerFinger_ = -1;           // the finger acting as the pointer
  std::map<long long, int> otherFingers_;  // the other fingers and their touch ids
};

}  // namespace truck
