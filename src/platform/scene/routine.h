// TimedRoutine: a C++20 coroutine owned by the component that started it.
// It runs on the game thread and between steps waits game seconds, a frame,
// or an operation (a download, a scene load) until it is done.
//   TimedRoutine sayac() { for (;;) { scan(); co_await WaitSeconds{1}; } }
// Parameters are taken by value: a reference dangles after the first wait.
#pragma once
#include "platform/core/coroutine.h"
#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace truck {

class Runtime;

// Game seconds: stands still at time scale 0.
struct WaitSeconds {
  float seconds;
};
// Until the next frame, whatever the time scale.
struct NextFrame {};

// Until op.done() holds; op is polled once per frame. A shared pointer is
// kept alive for the wait; a plain reference must outlive it.
template <class Op>
struct WaitFor {
  std::shared_ptr<Op> shared;
  const Op* ref = nullptr;
  WaitFor(std::shared_ptr<Op> p) : shared(std::move(p)), ref(shared.get()) {}
  WaitFor(const Op& op) : ref(&op) {}
};
template <class Op>
WaitFor(std::shared_ptr<Op>) -> WaitFor<Op>;
template <class Op>
WaitFor(const Op&) -> WaitFor<Op>;

class TimedRoutine {
 public:
  struct promise_type {
    enum class Wait { None, Seconds, Frame, Op };
    // Game time is summed from frame times, so allow for float rounding: a
    // wait of 1 s must end on the 50th frame of 0.02 s, not the 51st.
    static constexpr double kTimeSlack = 1e-5;
    Wait wait = Wait::None;
    double until = 0;       // game time, for Seconds
    uint64_t frame = 0;     // first frame that may resume, for Frame
    bool (*poll)(const void*) = nullptr;
    const void* op = nullptr;
    std::shared_ptr<const void> keep;
    Runtime* runtime = nullptr;
    std::exception_ptr error;

    TimedRoutine get_return_object() { return TimedRoutine(co::coroutine_handle<promise_type>::from_promise(*this)); }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    struct Suspend {
      bool await_ready() const noexcept { return false; }
      void await_suspend(co::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    Suspend await_transform(WaitSeconds w);
    Suspend await_transform(NextFrame);
    template <class Op>
    Suspend await_transform(WaitFor<Op> w) {
      wait = Wait::Op;
      keep = w.shared;
      op = w.ref;
      poll = [](const void* p) { return static_cast<const Op*>(p)->done(); };
      return {};
    }
    // Whether the current wait has ended.
    bool ready() const;
    // Whether a wait of that kind (not an operation's) has ended at the game
    // time and frame now.
    static bool ended(Wait w, double until, uint64_t frame, double now, uint64_t frameNow);
  };

  using Handle = co::coroutine_handle<promise_type>;

  TimedRoutine() = default;
  explicit TimedRoutine(Handle h) : h_(h) {}
  TimedRoutine(TimedRoutine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  TimedRoutine& operator=(TimedRoutine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  TimedRoutine(const TimedRoutine&) = delete;
  TimedRoutine& operator=(const TimedRoutine&) = delete;
  ~TimedRoutine() {
    if (h_) h_.destroy();
  }

  Handle release() { return std::exchange(h_, {}); }

 private:
  Handle h_;
};

// Names a started routine for stopRoutine(); empty when nothing runs.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

}  // namespace truck
