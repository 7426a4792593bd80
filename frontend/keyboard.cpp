#include "frontend/keyboard.h"

#include <SDL.h>

#include <algorithm>

#include "platform/input/input.h"
#include "platform/input/key_names.h"

namespace truck {

namespace {

// Units a second an axis moves towards a held key, and back to rest.
constexpr float kSensitivity = 3.f;
constexpr float kGravity = 3.f;

float approach(float value, float want, float dt) {
  // Turning round starts from rest at once, as a released stick would.
  if (want != 0.f && value != 0.f && (want > 0.f) != (value > 0.f)) value = 0.f;
  float rate = want == 0.f ? kGravity : kSensitivity;
  if (value < want) return std::min(want, value + rate * dt);
  return std::max(want, value - rate * dt);
}

}  // namespace

std::string keyName(int sdlKeycode) {
  switch (sdlKeycode) {
    case SDLK_RETURN: return "return";
    case SDLK_KP_ENTER: return "enter";
    case SDLK_ESCAPE: return "escape";
    case SDLK_SPACE: return "space";
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_TAB: return "tab";
    case SDLK_LSHIFT: return "left shift";
    case SDLK_RSHIFT: return "right shift";
    case SDLK_LCTRL: return "left ctrl";
    case SDLK_RCTRL: return "right ctrl";
    case SDLK_LALT: return "left alt";
    case SDLK_RALT: return "right alt";
    case SDLK_PAGEUP: return "page up";
    case SDLK_PAGEDOWN: return "page down";
    default: break;
  }
  const char* n = SDL_GetKeyName(static_cast<SDL_Keycode>(sdlKeycode));
  // Only the keys a scenario or input file can name: a recording plays back.
  return knownKeyName(n ? n : "");
}

void KeyboardAxes::update(float dt, Input& input) {
  auto on = [&](const char* a, const char* b) { return held(a) || held(b); };
  float v = (on("w", "up") ? 1.f : 0.f) - (on("s", "down") ? 1.f : 0.f);
  float h = (on("d", "right") ? 1.f : 0.f) - (on("a", "left") ? 1.f : 0.f);
  vertical_ = approach(vertical_, v, dt);
  horizontal_ = approach(horizontal_, h, dt);
  input.setAxis("Vertical", vertical_);
  input.setAxis("Horizontal", horizontal_);
  input.setAxis("Handbrake", held("space") ? 1.f : 0.f);
}

}  // namespace truck
