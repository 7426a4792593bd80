// This frame's input: keys, axes, touches, pointer and drags. The front end
// or a test fills it before a frame; per-frame events clear after it.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace truck {

class Input {
 public:
  // Named axes, -1..1: "Vertical" (throttle forward, brake/reverse back),
  // "Horizontal" (steer right positive), "Handbrake" (0 or 1),
  // "Mouse ScrollWheel" (scroll this frame).
  float axis(std::string_view name) const;
  void setAxis(std::string_view name, float value);

  // Keys by name ("r", "q", "e", "space", "escape", "up", ...).
  bool getKeyDown(std::string_view key) const { return down_.count(std::string(key)) > 0; }
  bool getKey(std::string_view key) const { return held_.count(std::string(key)) > 0; }
  // Goes down in the next frame and stays held until released.
  void pressKey(std::string_view key);
  void releaseKey(std::string_view key);
  // Down for one frame, released after it.
  void tapKey(std::string_view key);

  // Clears this frame's events; called by the runtime after each frame.
  void endFrame();

 private:
  std::unordered_map<std::string, float> axes_;
  std::unordered_set<std::string> down_, held_, tapped_;
};

}  // namespace truck
