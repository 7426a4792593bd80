#include "missions/timer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <fmt/format.h>

#include "platform/scene/runtime.h"

namespace truck {

void Timer::start() {
  starttime = runtime().time();
  firstFrame_ = true;
}

void Timer::update() {
  if (held_) return;
  float now = runtime().time();
  // start() can run before its frame's time step: the clock reads zero in
  // the frame it first shows.
  if (firstFrame_) {
    starttime = now;
    firstFrame_ = false;
  }
  timecount = now - starttime;
  show();
}

void Timer::Hold(float at) {
  held_ = true;
  timecount = at;
  show();
}

void Timer::show() {
  minutes = static_cast<int32_t>(std::floor(timecount / 60.f));
  seconds = static_cast<int32_t>(std::floor(std::fmod(timecount, 60.f)));
  fraction = static_cast<int32_t>(std::floor(std::fmod(timecount * 100.f, 100.f)));
  if (!timerLabel) return;
  // Formatted on the stack; the label is written only when its text changes.
  char buf[48];
  auto out = fmt::format_to_n(buf, sizeof buf, "{:02} : {:02} : {:02}", minutes, seconds, fraction);
  std::string_view shown(buf, std::min(out.size, sizeof buf));
  if (timerLabel->text != shown) timerLabel->text.assign(shown);
}

void Timer::describe(Describer& d) {
  d.field("timerLabel", timerLabel)
      .field("timecount", timecount)
      .field("starttime", starttime)
      .field("fraction", fraction)
      .field("minutes", minutes)
      .field("seconds", seconds);
}

}  // namespace truck
