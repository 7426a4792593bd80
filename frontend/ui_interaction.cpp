/*
 * Turns input events into what the game reads: mouse buttons, touches, keys, drag events and
 * widget presses. handle() sends each event to its branch; touch() first offers a new finger to
 * the driving controls, then plays it as the pointer or as an extra touch. A press is kept as
 * links to nodes from pointerDown() to pointerUp() and looked up again in the tree that comes with
 * each event, since the interface may change in between. Keys from the driving controls go through
 * key(), like those of the keyboard.
 */
#include "frontend/ui_interaction.h"

#include <algorithm>

#include "frontend/overlays.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/scene/runtime.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

namespace truck {

namespace {

// Drops the last UTF-8 character.
void popCharacter(std::string& s) {
  while (!s.empty()) {
    // UTF-8 continuation bytes look like 10xxxxxx and are popped until the lead byte goes too. For
    // "ğ" (C4 9F), 9F continues the loop and C4 ends it.
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

}  // namespace

void UiInteraction::handle(const InputEvent& e, const UiTree& tree) {
  switch (e.kind) {
    case InputEvent::Kind::KeyDown:
    case InputEvent::Kind::KeyUp: key(e, tree); break;
    case InputEvent::Kind::Text:
      if (editing_) editBuffer_ += e.key;
      break;
    case InputEvent::Kind::PointerDown: pointerDown(e, tree); break;
    case InputEvent::Kind::PointerMove: pointerMove(e, tree); break;
    case InputEvent::Kind::PointerUp: pointerUp(e, tree); break;
    case InputEvent::Kind::TouchDown:
    case InputEvent::Kind::TouchMove:
    case InputEvent::Kind::TouchUp: touch(e, tree); break;
    case InputEvent::Kind::Scroll:
      // The position is passed on even under an open overlay; only the scroll itself is held back.
      rt_.input().setPointerPosition(e.position);
      pointer_ = e.position;
      // Unity's wheel axis reads a tenth per notch.
      if (!OverlayView::of(rt_, rt_.scene().settings().screen).open) rt_.input().scroll(e.amount * 0.1f);
      break;
  }
}

bool UiInteraction::pressButtonWithKey(const std::string& name, const UiTree& tree) {
  // An open advert or promotion takes every key as it takes every click.
  if (name.empty() || OverlayView::of(rt_, rt_.scene().settings().screen).open) return false;
  // Walks from the last item back, so the topmost match wins. A button that cannot be pressed is
  // passed over and one beneath it with the same key may answer.
  for (auto it = tree.items.rbegin(); it != tree.items.rend(); ++it)
    if (it->button && it->button->key == name && it->button->canPress()) {
      it->button->press();
      return true;
    }
  return false;
}

void UiInteraction::key(const InputEvent& e, const UiTree& tree) {
  Input& in = rt_.input();
  if (e.kind == InputEvent::Kind::KeyUp) {
    // A key let go always lets go in the game, even one pressed before an edit.
    keys_.release(e.key);
    in.releaseKey(e.key);
    return;
  }
  if (editing_) {
    if (e.key == "return" || e.key == "enter" || e.key == "tab") endEdit(true);
    else if (e.key == "escape") endEdit(false);
    else if (e.key == "backspace") popCharacter(editBuffer_);
    // While a field is edited no key press reaches the game or a button.
    return;
  }
  keys_.press(e.key);
  in.pressKey(e.key);
  pressButtonWithKey(e.key, tree);
}

void UiInteraction::applyKeys(const TouchControls::Keys& k) {
  // The controls' keys drive; they press no button that has the same key.
  static const UiTree noButtons;
  // Releases go first, so a finger sliding from "a" to "d" lets go of one before it holds the
  // other.
  for (const std::string& name : k.release) key(InputEvent{InputEvent::Kind::KeyUp, name}, noButtons);
  for (const std::string& name : k.press) key(InputEvent{InputEvent::Kind::KeyDown, name}, noButtons);
}

void UiInteraction::touch(const InputEvent& e, const UiTree& tree) {
  using Kind = InputEvent::Kind;
  if (!touch_.touchDevice()) {
    // The first touch tells of the screen: the controls are there for it.
    touch_.setTouchDevice(true);
    touch_.update(rt_.scene(), rt_.scene().settings().screen);
  }
  TouchControls::Keys keys;
  InputEvent pointer{e.kind == Kind::TouchDown ? Kind::PointerDown : e.kind == Kind::TouchMove ? Kind::PointerMove
                                                                                              : Kind::PointerUp};
  pointer.position = e.position;
  Input& in = rt_.input();
  if (e.kind == Kind::TouchDown) {
    if (touch_.down(e.finger, e.position, keys)) return applyKeys(keys);
    // If the mouse already holds the pointer, the finger becomes an extra touch instead.
    if (pointerFinger_ < 0 && !down_) {
      pointerFinger_ = e.finger;
      return pointerDown(pointer, tree);
    }
    // Touch 0 is the pointer's; the others take the lowest free number.
    int id = 1;
    while (std::any_of(otherFingers_.begin(), otherFingers_.end(), [&](auto& f) { return f.second == id; })) ++id;
    otherFingers_[e.finger] = id;
    in.beginTouch(id, e.position);
    return;
  }
  // A finger that went down on a control stays owned after sliding off it, so it never turns into
  // a pointer or a touch halfway.
  if (touch_.owns(e.finger)) {
    if (e.kind == Kind::TouchMove) touch_.move(e.finger, e.position, keys);
    else touch_.up(e.finger, keys);
    return applyKeys(keys);
  }
  if (e.finger == pointerFinger_) {
    if (e.kind == Kind::TouchUp) {
      pointerFinger_ = -1;
      // The mouse button may have ended this press already; then there is nothing left to release.
      if (!down_) return;
    }
    return e.kind == Kind::TouchMove ? pointerMove(pointer, tree) : pointerUp(pointer, tree);
  }
  auto it = otherFingers_.find(e.finger);
  // Fingers forgotten by reset() may still move or lift; those events are dropped.
  if (it == otherFingers_.end()) return;
  if (e.kind == Kind::TouchMove) {
    in.moveTouch(it->second, e.position);
  } else {
    in.endTouch(it->second);
    otherFingers_.erase(it);
  }
}

void UiInteraction::update(float dt) {
  // An edited field keeps the truck still: its keys are letters.
  if (editing_) keys_.releaseAll();
  // A field destroyed while edited takes its edit with it.
  if (!editing_ && !editBuffer_.empty()) editBuffer_.clear();
  // Controls that went away (the truck did) let go of their keys.
  touch_.update(rt_.scene(), rt_.scene().settings().screen);
  if (!touch_.shown()) {
    TouchControls::Keys k;
    touch_.releaseAll(k);
    applyKeys(k);
  }
  // Runs after the controls have let go, so the axes see those releases in this same frame.
  keys_.update(dt, rt_.input());
}

void UiInteraction::reset() {
  Input& in = rt_.input();
  if (down_) {
    in.endTouch(0, true);
    if (twoFingers_) in.endTouch(1, true);
    in.setMouseButton(0, false);
  }
  down_ = dragging_ = twoFingers_ = onOverlay_ = false;
  TouchControls::Keys lifted;
  // The list is not applied here: control keys were also pressed in keys_ by key(), and the loop
  // over heldKeys() below releases them in the game.
  touch_.releaseAll(lifted);
  for (auto& [finger, id] : otherFingers_) in.endTouch(id, true);
  otherFingers_.clear();
  pointerFinger_ = -1;
  pressed_.reset();
  dragTarget_.reset();
  // Must come before keys_.releaseAll(), which forgets the keys this loop needs.
  for (const std::string& k : keys_.heldKeys()) in.releaseKey(k);
  keys_.releaseAll();
}

void UiInteraction::pointerDown(const InputEvent& e, const UiTree& tree) {
  Input& in = rt_.input();
  pointer_ = e.position;
  in.setPointerPosition(e.position);
  // Other buttons change only the mouse state: no touch, click or drag comes of them.
  if (e.button != 0) {
    in.setMouseButton(e.button, true);
    return;
  }
  if (down_) return;
  down_ = true;
  dragging_ = false;
  // The origin for both the drag threshold and the mirrored second finger.
  pressAt_ = e.position;

  // An open overlay takes the click and the game sees nothing of it.
  OverlayView overlay = OverlayView::of(rt_, rt_.scene().settings().screen);
  if (overlay.open) {
    // Holds for the whole press, so the move and release stay away from the game even if the
    // overlay closes meanwhile.
    onOverlay_ = true;
    const OverlayView::Choice* c = overlay.choiceAt(e.position);
    overlayChoice_ = c ? static_cast<int>(c - overlay.choices) : -1;
    return;
  }
  onOverlay_ = false;
  in.setMouseButton(0, true);
  // Decided at the press and kept until release, so letting go of ctrl midway does not break the
  // pinch.
  twoFingers_ = keys_.held("left ctrl") || keys_.held("right ctrl");
  in.beginTouch(0, e.position);
  if (twoFingers_) in.beginTouch(1, secondFinger(e.position));

  // A pinch gets no widget and no drag target, so it cannot click, slide or drag.
  const UiItem* hit = twoFingers_ ? nullptr : tree.clickableAt(e.position);
  // A click anywhere but on the field being edited finishes the edit.
  if (editing_ && (!hit || hit->input != editing_.get())) endEdit(true);
  pressed_ = hit ? hit->node : nullptr;
  const UiItem* drag = twoFingers_ ? nullptr : tree.dragTargetAt(e.position);
  dragTarget_ = drag ? drag->node : nullptr;
  // The slider jumps to the pointer on the press itself, before any movement.
  if (hit && hit->slider) slide(e.position, tree);
}

void UiInteraction::pointerMove(const InputEvent& e, const UiTree& tree) {
  Input& in = rt_.input();
  // Taken before pointer_ is overwritten, as it is the step since the last event.
  Vec2 delta = e.position - pointer_;
  pointer_ = e.position;
  in.setPointerPosition(e.position);
  const UiItem* over = tree.clickableAt(e.position);
  hovered_ = over ? over->node : nullptr;
  if (!down_ || onOverlay_) return;
  in.moveTouch(0, e.position);
  // Pressed at (100, 100) and moved to (110, 100), the second finger is at (90, 100).
  if (twoFingers_) in.moveTouch(1, secondFinger(e.position));

  const UiItem* pressed = tree.find(pressed_.get());
  if (pressed && pressed->slider) {
    slide(e.position, tree);
    return;
  }
  SceneNode* target = dragTarget_.get();
  if (!target) return;
  if (!dragging_) {
    // A movement of (3, 4) is 5 long and still a press; one of exactly 6 starts the drag.
    if (glm::length(e.position - pressAt_) < kDragThreshold) return;
    // The drag begins once past the threshold, carrying the whole movement.
    dragging_ = true;
    Vec2 moved = e.position - pressAt_;
    in.addDragEvent(DragEvent{Link<Object>(target), DragPhase::Begin, e.position, moved});
    in.addDragEvent(DragEvent{Link<Object>(target), DragPhase::Drag, e.position, moved});
    return;
  }
  // Only the latest step from here on, so the Drag movements add up to the whole path since the
  // press.
  in.addDragEvent(DragEvent{Link<Object>(target), DragPhase::Drag, e.position, delta});
}

void UiInteraction::pointerUp(const InputEvent& e, const UiTree& tree) {
  Input& in = rt_.input();
  // A release somewhere new is first played as a move, while down_ is still set, so a slider or
  // drag gets the last stretch.
  if (e.position != pointer_) pointerMove(InputEvent{InputEvent::Kind::PointerMove, {}, e.position}, tree);
  if (e.button != 0) {
    in.setMouseButton(e.button, false);
    return;
  }
  if (!down_) return;
  down_ = false;
  if (onOverlay_) {
    onOverlay_ = false;
    OverlayView overlay = OverlayView::of(rt_, rt_.scene().settings().screen);
    const OverlayView::Choice* c = overlay.open ? overlay.choiceAt(e.position) : nullptr;
    // The overlay is read afresh, and the choice counts only if press and release fell on the same
    // index.
    if (c && c - overlay.choices == overlayChoice_) OverlayView::perform(c->action, rt_);
    overlayChoice_ = -1;
    return;
  }
  in.setMouseButton(0, false);
  in.endTouch(0);
  if (twoFingers_) in.endTouch(1);
  twoFingers_ = false;
  if (dragging_) {
    if (SceneNode* target = dragTarget_.get())
      in.addDragEvent(DragEvent{Link<Object>(target), DragPhase::End, e.position, Vec2(0.f)});
  }
  // Copied out because the links are cleared before the click is judged.
  SceneNode* pressedNode = pressed_.get();
  pressed_.reset();
  dragTarget_.reset();
  // A click: released over the widget it went down on, without a drag.
  const UiItem* hit = tree.clickableAt(e.position);
  // dragging_ is set only when there was a drag target, so without one a long movement that ends
  // on the same widget still clicks.
  if (dragging_ || !pressedNode || !hit || hit->node != pressedNode) {
    dragging_ = false;
    return;
  }
  dragging_ = false;
  if (hit->button) hit->button->press();
  else if (hit->toggle) hit->toggle->press();
  else if (hit->input && hit->input != editing_.get()) beginEdit(*hit->input);
}

void UiInteraction::slide(Vec2 p, const UiTree& tree) {
  const UiItem* item = tree.find(pressed_.get());
  if (!item || !item->slider || !item->slider->interactable) return;
  Slider& s = *item->slider;
  // With the area starting at 100 and 200 wide, a pointer at 150 gives 0.25, which on a range of 0
  // to 10 sets 2.5. Positions past the ends are clamped, and an area without width gives the
  // minimum.
  float t = item->area.size.x > 0.f ? std::clamp((p.x - item->area.lo.x) / item->area.size.x, 0.f, 1.f) : 0.f;
  s.setValue(s.minValue + t * (s.maxValue - s.minValue));
}

void UiInteraction::beginEdit(InputField& field) {
  editing_ = &field;
  // Typing works on a copy; the field keeps its own text until endEdit(true).
  editBuffer_ = field.text;
  keys_.releaseAll();
}

void UiInteraction::endEdit(bool keep) {
  InputField* field = editing_.get();
  // The edit is closed before the field is told, so whatever its endEdit() sets off finds no edit
  // in progress.
  editing_.reset();
  std::string text = std::move(editBuffer_);
  editBuffer_.clear();
  if (field && keep) field->endEdit(std::move(text));
}

}  // namespace truck
