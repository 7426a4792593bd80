// The mission scene's on-screen clock: minutes, seconds and hundredths of
// game time since the scene started, "{0:00} : {1:00} : {2:00}". It follows
// game time, so it stands still while the game is paused, and it holds the
// mission's time once the result shows, so that the two never disagree.
#pragma once
#include <cstdint>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/ui/text_label.h"

namespace truck {

class Timer : public GameScript {
 public:
  Link<TextLabel> timerLabel;  // the clock text

  float timecount = 0.f;  // game seconds since the clock started
  float starttime = 0.f;  // game time at which it started
  int32_t fraction = 0;   // hundredths of the current second, 0..99
  int32_t minutes = 0;    // whole minutes
  int32_t seconds = 0;    // seconds of the current minute, 0..59

  void start() override;
  void update() override;
  // Stops the clock at this many seconds; it shows them from then on.
  void Hold(float at);
  void describe(Describer& d) override;

 private:
  void show();
  bool firstFrame_ = false;
  bool held_ = false;
};

}  // namespace truck
