// What the player does, in one shape whether it comes from the window or
// from a recorded input file: keys by the game's names, the pointer in
// reference-screen pixels from the bottom-left, wheel notches, typed text,
// fingers on a touch screen.
#pragma once
#include <string>

#include "platform/core/math.h"

namespace truck {

struct InputEvent {
  enum class Kind { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp, Scroll, Text, TouchDown, TouchMove, TouchUp };
  Kind kind = Kind::KeyDown;
  std::string key;      // KeyDown, KeyUp: the key's name; Text: what was typed
  Vec2 position{0.f};   // pointer and wheel events
  int button = 0;       // 0 left, 1 right, 2 middle
  float amount = 0.f;   // Scroll: notches, up positive
  // A pointer event aimed at a UI node by path ("/Canvas/Play"): its
  // position is the centre of that node's rectangle when it happens.
  std::string target;
  long long finger = 0;  // Touch*: which finger, as the device numbers them
};

}  // namespace truck
