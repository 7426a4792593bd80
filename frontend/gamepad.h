// Game controllers through SDL's game controller interface, plugged in and
// out at any time: the left stick steers and, pushed forward or back, is
// throttle and brake as the triggers are (right throttle, left brake or
// reverse); the south face button (A) is the handbrake and Start the
// Escape key, which presses the scene's pause button.
#pragma once
#include <string>
#include <vector>

#include "frontend/input_events.h"

union SDL_Event;
struct _SDL_GameController;

namespace truck {

class Input;

class Gamepads {
 public:
  // Stick and trigger travel below this share counts as rest.
  static constexpr float kDeadZone = 0.15f;

  Gamepads();
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Takes the controller events (added, removed, buttons); the buttons
  // that stand for keys come out as key events.
  void handle(const SDL_Event& e, std::vector<InputEvent>& out);
  // Once a frame after the keyboard's axes: a pad pushed further than the
  // keyboard holds a driving axis sets it.
  void apply(Input& input) const;
  int connected() const { return static_cast<int>(pads_.size()); }
  // Lets go of everything (the window lost focus, a replay began).
  void closeAll();

 private:
  std::vector<_SDL_GameController*> pads_;
  bool subsystem_ = false;
};

}  // namespace truck
