// This frame's input: keys, axes, touches, pointer and drags. The front end
// or a test fills it before a frame; per-frame events clear after it.
#pragma once
#include <functional>
#include <string>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/link.h"
#include "platform/core/math.h"

namespace truck {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen; positions in pixels from the bottom-left.
struct Touch {
  int fingerId = 0;
  Vec2 position{0.f};
  Vec2 deltaPosition{0.f};  // movement since the last frame
  TouchPhase phase = TouchPhase::Began;
};

enum class DragPhase { Begin, Drag, End };

// A pointer drag that started on a user-interface node.
struct DragEvent {
  Link<Object> target;  // the UI node the drag began on
  DragPhase phase = DragPhase::Drag;
  Vec2 position{0.f};      // pointer position, pixels from the bottom-left
  Vec2 delta{0.f};         // movement since the last event
};

class Input {
 public:
  // Named axes, -1..1: "Vertical" (throttle forward, brake/reverse back),
  // "Horizontal" (steer right positive), "Handbrake" (0 or 1),
  // "Mouse ScrollWheel" (scroll this frame), "Mouse X" and "Mouse Y"
  // (pointer movement this frame, in pixels).
  float axis(std::string_view name) const;
  void setAxis(std::string_view name, float value);
  // An axis by its place in the list (added at 0 when new), for a driver
  // setting the same axes every frame without looking them up by name.
  size_t axisIndex(std::string_view name);
  void setAxisAt(size_t index, float value) { axes_.at(index).second = value; }

  // Keys by their lower-case names ("r", "q", "e", "space", "escape", "up",
  // ...: key_names.h); readers of files fold a written name to these.
  bool getKeyDown(std::string_view key) const { return down_.count(std::string(key)) > 0; }
  bool getKey(std::string_view key) const { return held_.count(std::string(key)) > 0; }
  // Goes down in the next frame and stays held until released.
  void pressKey(std::string_view key);
  void releaseKey(std::string_view key);
  // Down for one frame, released after it.
  void tapKey(std::string_view key);

  // Touches on the screen this frame, in the order the fingers went down.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& getTouch(int i) const { return touches_.at(static_cast<size_t>(i)); }
  const std::vector<Touch>& touches() const { return touches_; }
  // A finger goes down, moves to a position, or lifts. A finger that did
  // not move in a frame reads Stationary in the next; a lifted one is gone
  // after the frame that reports it Ended.
  void beginTouch(int fingerId, Vec2 position);
  void moveTouch(int fingerId, Vec2 position);
  void endTouch(int fingerId, bool canceled = false);
  // Replaces this frame's touches wholesale (a front end with its own records).
  void setTouches(std::vector<Touch> touches) { touches_ = std::move(touches); }

  // The pointer (mouse) in pixels from the bottom-left, and its buttons
  // (0 left, 1 right, 2 middle).
  Vec2 pointerPosition() const { return pointer_; }
  // Moves the pointer; the movement adds to "Mouse X" and "Mouse Y".
  void setPointerPosition(Vec2 p);
  bool getMouseButton(int button) const;
  bool getMouseButtonDown(int button) const;
  bool getMouseButtonUp(int button) const;
  void setMouseButton(int button, bool down);
  // Adds to "Mouse ScrollWheel" for this frame.
  void scroll(float amount);

  // Drag events on user-interface nodes this frame, in the order they came.
  const std::vector<DragEvent>& dragEvents() const { return drags_; }
  void addDragEvent(DragEvent e) { drags_.push_back(std::move(e)); }
  // A whole drag on a node within one frame: begin, drag by delta, end.
  void drag(Object& target, Vec2 delta, Vec2 from = Vec2(0.f));
  // This frame's drag event of a phase on exactly this node, or null.
  const DragEvent* dragOn(const Object& node, DragPhase phase) const;

  // Clears this frame's events; called by the runtime after each frame.
  void endFrame();

 private:
  Touch* findTouch(int fingerId);

  size_t findAxis(std::string_view name) const;  // kNoAxis when not in the list
  float& axisSlot(std::string_view name);         // added at 0 when new

  // A handful of named axes: a short list searched by view beats hashing
  // each name, and reading or setting a known axis never allocates.
  std::vector<std::pair<std::string, float>> axes_;
  // The places of the per-frame axes (scroll, pointer x, y) once they are
  // in the list, cleared by place after each frame.
  static constexpr size_t kNoAxis = ~size_t(0);
  size_t frameAxes_[3] = {kNoAxis, kNoAxis, kNoAxis};
  std::unordered_set<std::string> down_, held_, tapped_;
  std::vector<Touch> touches_;
  std::vector<DragEvent> drags_;
  Vec2 pointer_{0.f};
  unsigned buttons_ = 0, buttonsDown_ = 0, buttonsUp_ = 0;
};

}  // namespace truck
