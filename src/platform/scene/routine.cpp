#include "platform/scene/routine.h"

#include "platform/scene/runtime.h"

namespace truck {

// Game time is summed from frame times, so allow for float rounding: a wait
// of 1 s must end on the 50th frame of 0.02 s, not the 51st.
constexpr double kTimeSlack = 1e-5;

TimedRoutine::promise_type::Suspend TimedRoutine::promise_type::await_transform(WaitSeconds w) {
  wait = Wait::Seconds;
  until = runtime->timeExact() + w.seconds;
  keep.reset();
  return {};
}

TimedRoutine::promise_type::Suspend TimedRoutine::promise_type::await_transform(NextFrame) {
  wait = Wait::Frame;
  // Between frames the next frame is the one about to run.
  frame = runtime->frameCount() + (runtime->inFrame() ? 1 : 0);
  keep.reset();
  return {};
}

bool TimedRoutine::promise_type::ended(Wait w, double until, uint64_t frame, double now, uint64_t frameNow) {
  switch (w) {
    case Wait::Seconds: return now + kTimeSlack >= until;
    case Wait::Frame: return frameNow >= frame;
    default: return true;
  }
}

bool TimedRoutine::promise_type::ready() const {
  if (wait == Wait::Op) return poll(op);
  return ended(wait, until, frame, runtime->timeExact(), runtime->frameCount());
}

}  // namespace truck
