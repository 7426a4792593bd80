// Keys from the window in the game's names ("w", "up", "space", "escape",
// "left ctrl", ...) and the driving axes they make: arrows or WASD give
// "Vertical" and "Horizontal", rising and falling smoothly as a stick
// would, space gives "Handbrake".
#pragma once
#include <string>
#include <string_view>
#include <unordered_set>

namespace truck {

class Input;

// The game's name of an SDL key code (key_names.h); "" for keys without one.
std::string keyName(int sdlKeycode);

class KeyboardAxes {
 public:
  void press(std::string_view key) { held_.insert(std::string(key)); }
  void release(std::string_view key) { held_.erase(std::string(key)); }
  void releaseAll() { held_.clear(); }
  bool held(std::string_view key) const { return held_.count(std::string(key)) > 0; }
  const std::unordered_set<std::string>& heldKeys() const { return held_; }

  // Moves the axes towards what the held keys ask for over dt seconds of
  // real time and writes them into the input.
  void update(float dt, Input& input);
  float vertical() const { return vertical_; }
  float horizontal() const { return horizontal_; }

 private:
  std::unordered_set<std::string> held_;
  float vertical_ = 0.f, horizontal_ = 0.f;
};

}  // namespace truck
