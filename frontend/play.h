// `truckgame play`: the windowed game loop around a runtime that has its
// build list and first scene: real-time play, or a fixed frame time for
// replays, screenshots and the frame-time benchmark.
#pragma once
#include <string>

#include "frontend/windowed_game.h"

namespace truck {

class Runtime;

struct PlayOptions {
  WindowOptions window;
  int frames = 0;            // stop after this many frames; 0 plays until quit
  std::string screenshot;    // PNG of the last frame (needs frames)
  std::string inputFile;     // recorded input played instead of the player's
  std::string recordFile;    // where the player's input is written at the end
  float frameTime = 0.f;     // fixed frame time; 0: real time, or 1/60 s (the
                             // input file's own) when frames or an input file is given
  bool bench = false;        // frame-time figures on standard output at the end
  // The window's own settings file (quality level, size); "" keeps none.
  std::string settingsFile;
  bool sizeGiven = false;    // window.width and height were asked for: the kept size waits
};

// Runs the game; returns the exit status. Problems (no display, a broken
// input file, a screenshot that cannot be written) are told on standard
// error.
int playWindowed(Runtime& rt, const PlayOptions& o);

}  // namespace truck
