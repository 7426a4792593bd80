/*
 * Keeps the connected controllers open and turns them into game input by two routes. handle
 * follows SDL's events to open and close pads and to pass on the Start button, while apply polls
 * the sticks, triggers and A button of each open pad and merges them into the axes Input already
 * holds.
 */
#include "frontend/gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"

namespace truck {

namespace {

float axisOf(SDL_GameController* c, SDL_GameControllerAxis a) {
  float v = static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.f;
  // The raw range reaches -32768, which divides to slightly below -1.
  v = std::clamp(v, -1.f, 1.f);
  // Rescaled past the dead zone, so a little past it is a little, not a jump.
  float m = std::abs(v);
  if (m < Gamepads::kDeadZone) return 0.f;
  // With a dead zone of 0.15, a reading of 0.575 gives 0.425 / 0.85 = 0.5, and full travel still
  // gives 1.
  return std::copysign((m - Gamepads::kDeadZone) / (1.f - Gamepads::kDeadZone), v);
}

// The further from rest of two values.
float stronger(float a, float b) { return std::abs(b) > std::abs(a) ? b : a; }

}  // namespace

Gamepads::Gamepads() {
  // Without the subsystem (no joystick support) there simply are no pads.
  subsystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

Gamepads::~Gamepads() {
  // The pads are closed while the subsystem that owns them is still running.
  closeAll();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::closeAll() {
  for (SDL_GameController* c : pads_) SDL_GameControllerClose(c);
  pads_.clear();
}

void Gamepads::handle(const SDL_Event& e, std::vector<InputEvent>& out) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
      if (c && std::find(pads_.begin(), pads_.end(), c) == pads_.end()) pads_.push_back(c);
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      std::erase_if(pads_, [&](SDL_GameController* c) {
        // In a removal event this field is an instance id, not the device index an added event
        // carries, so it is compared through the joystick.
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != e.cdevice.which) return false;
        SDL_GameControllerClose(c);
        return true;
      });
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START)
        out.push_back({e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp,
                       "escape"});
      break;
    default: break;
  }
}

void Gamepads::apply(Input& input) const {
  float vertical = input.axis("Vertical"), horizontal = input.axis("Horizontal");
  float handbrake = input.axis("Handbrake");
  for (SDL_GameController* c : pads_) {
    float stickUp = -axisOf(c, SDL_CONTROLLER_AXIS_LEFTY);  // the stick's y grows downwards
    // Both triggers pulled equally cancel out to zero.
    float pedal = axisOf(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) - axisOf(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    // On equal strength the earlier value stays, so a fully held key is not overruled by a pad
    // pushed fully the other way.
    vertical = stronger(vertical, stronger(stickUp, pedal));
    horizontal = stronger(horizontal, axisOf(c, SDL_CONTROLLER_AXIS_LEFTX));
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A)) handbrake = 1.f;
  }
  input.setAxis("Vertical", vertical);
  input.setAxis("Horizontal", horizontal);
  input.setAxis("Handbrake", handbrake);
}

}  // namespace truck
