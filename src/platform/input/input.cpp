/*
 * Gathers input between calls to endFrame and answers queries about it. Setters change lasting
 * state (held keys, buttons, pointer, axes) and also record the events of the frame. endFrame then
 * drops those events, releases tapped keys and readies the remaining touches for the next frame.
 */
#include "platform/input/input.h"

#include <algorithm>


namespace truck {

namespace {
constexpr std::string_view kFrameAxes[3] = {"Mouse ScrollWheel", "Mouse X", "Mouse Y"};
}

size_t Input::findAxis(std::string_view name) const {
  for (size_t i = 0; i < axes_.size(); ++i)
    if (axes_[i].first == name) return i;
  return kNoAxis;
}

// Entries are added at the end and never removed, so a returned index stays good for the life of
// the object.
size_t Input::axisIndex(std::string_view name) {
  if (size_t i = findAxis(name); i != kNoAxis) return i;
  // The new entry will land at the current size, so that place is noted before it is added.
  for (size_t k = 0; k < 3; ++k)
    if (name == kFrameAxes[k]) frameAxes_[k] = axes_.size();
  axes_.emplace_back(std::string(name), 0.f);
  return axes_.size() - 1;
}

// The reference holds only until another axis is added, which may move the list.
float& Input::axisSlot(std::string_view name) { return axes_[axisIndex(name)].second; }

float Input::axis(std::string_view name) const {
  size_t i = findAxis(name);
  return i == kNoAxis ? 0.f : axes_[i].second;
}

void Input::setAxis(std::string_view name, float value) { axisSlot(name) = value; }

void Input::pressKey(std::string_view key) {
  std::string k(key);
  if (!held_.count(k)) down_.insert(k);
  held_.insert(k);
}

void Input::releaseKey(std::string_view key) { held_.erase(std::string(key)); }

void Input::tapKey(std::string_view key) {
  pressKey(key);
  tapped_.insert(std::string(key));
}

Touch* Input::findTouch(int fingerId) {
  for (auto& t : touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

void Input::beginTouch(int fingerId, Vec2 position) {
  // A finger cannot go down twice: a second begin is a move.
  if (findTouch(fingerId)) {
    moveTouch(fingerId, position);
    return;
  }
  touches_.push_back(Touch{fingerId, position, Vec2(0.f), TouchPhase::Began});
}

void Input::moveTouch(int fingerId, Vec2 position) {
  Touch* t = findTouch(fingerId);
  if (!t) {
    beginTouch(fingerId, position);
    return;
  }
  if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return;
  // Several moves in one frame add up: from x 10 to 15 and then 12 gives 5 - 3 = 2.
  t->deltaPosition += position - t->position;
  t->position = position;
  // A touch reads Began for the whole frame it went down in.
  if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void Input::endTouch(int fingerId, bool canceled) {
  // The touch stays in the list so that this frame can still report its end; endFrame removes it.
  if (Touch* t = findTouch(fingerId)) t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

void Input::setPointerPosition(Vec2 p) {
  Vec2 d = p - pointer_;
  pointer_ = p;
  // Added rather than set, so several pointer moves in one frame sum to the whole movement.
  axisSlot("Mouse X") += d.x;
  axisSlot("Mouse Y") += d.y;
}

bool Input::getMouseButton(int button) const {
  return button >= 0 && button < 32 && (buttons_ >> button & 1u);
}

bool Input::getMouseButtonDown(int button) const {
  return button >= 0 && button < 32 && (buttonsDown_ >> button & 1u);
}

bool Input::getMouseButtonUp(int button) const {
  return button >= 0 && button < 32 && (buttonsUp_ >> button & 1u);
}

void Input::setMouseButton(int button, bool down) {
  if (button < 0 || button >= 32) return;
  unsigned bit = 1u << button;
  bool was = buttons_ & bit;
  // Only a change of state sets an edge bit. Both bits last until endFrame, so a press and release
  // within one frame still reads as down and up, though the button is no longer held.
  if (down && !was) buttonsDown_ |= bit;
  if (!down && was) buttonsUp_ |= bit;
  buttons_ = down ? buttons_ | bit : buttons_ & ~bit;
}

void Input::scroll(float amount) { axisSlot("Mouse ScrollWheel") += amount; }

void Input::drag(Object& target, Vec2 delta, Vec2 from) {
  // All three events carry the final position: from (100, 50) by (30, 0) they all say (130, 50).
  // The end event has no delta, since the movement was already reported.
  drags_.push_back(DragEvent{Link<Object>(&target), DragPhase::Begin, from + delta, delta});
  drags_.push_back(DragEvent{Link<Object>(&target), DragPhase::Drag, from + delta, delta});
  drags_.push_back(DragEvent{Link<Object>(&target), DragPhase::End, from + delta, Vec2(0.f)});
}

// Returns the first match; the pointer is into the drag list, so adding a drag or ending the frame
// may invalidate it.
const DragEvent* Input::dragOn(const Object& node, DragPhase phase) const {
  for (auto& e : drags_)
    if (e.phase == phase && e.target.get() == &node) return &e;
  return nullptr;
}

void Input::endFrame() {
  down_.clear();
  for (auto& k : tapped_) held_.erase(k);
  tapped_.clear();
  // Those in the list, by place: no allocation per frame.
  for (size_t i : frameAxes_)
    if (i != kNoAxis) axes_[i].second = 0.f;
  buttonsDown_ = buttonsUp_ = 0;
  drags_.clear();
  // Finished touches must go before the loop below, which would overwrite their phase and keep
  // them as Stationary.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0.f);
  }
}

}  // namespace truck
