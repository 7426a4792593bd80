// Base of the game's own components: the per-frame and per-step calls,
// trigger events and the routines the component owns.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/routine.h"

namespace truck {

class Collider;

class GameScript : public Component {
 public:
  ~GameScript() override;

  // The base versions of the calls made every frame, step or overlap do
  // nothing but note that the script does not handle them; the scene and the
  // physics world then stop making them, so an override never calls these.
  virtual void start() {}
  virtual void update() { unhandled_ |= kUpdate; }
  virtual void lateUpdate() { unhandled_ |= kLateUpdate; }
  virtual void fixedUpdate() { unhandled_ |= kFixedUpdate; }
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) { unhandled_ |= kTriggerStay; }
  virtual void onTriggerExit(Collider&) {}

  enum Call : uint8_t { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4, kTriggerStay = 8 };
  // False once the base version of that call ran: the script leaves it alone.
  bool handles(Call c) const { return !(unhandled_ & c); }

  // Runs the routine at once up to its first wait; it then resumes each
  // frame its wait has ended, until it finishes, is stopped, its node leaves
  // the active state or the component is destroyed.
  RoutineHandle startRoutine(TimedRoutine r);
  void stopRoutine(RoutineHandle h);
  void stopAllRoutines();
  size_t runningRoutines() const;
  bool started() const { return started_; }

 private:
  friend class Scene;
  struct Slot {
    TimedRoutine::Handle h;
    uint64_t id;
    bool running = false;
    bool stop = false;
    // The routine's wait, copied out of its frame after each resume so that
    // a pass over waiting routines reads nothing else.
    TimedRoutine::promise_type::Wait wait = TimedRoutine::promise_type::Wait::None;
    double until = 0;
    uint64_t frame = 0;
    bool due(double now, uint64_t frameNow) const;
  };
  // Resumes the routine in slots_[i]; false when it is gone afterwards.
  void resume(size_t i);
  // Resumes every routine whose wait has ended (the scheduler's pass), at
  // that game time and frame.
  void runRoutines(double now, uint64_t frame);
  void compactRoutines();

  std::vector<Slot> slots_;
  int scriptIndex_ = -1;  // place in the scene's script list
  int phaseIndex_[3] = {-1, -1, -1};  // places in its update, lateUpdate and fixedUpdate lists
  uint8_t unhandled_ = 0;
  bool started_ = false;
  bool routinesEnded_ = false;  // slots to compact
  bool startPending_ = false;
  int resuming_ = 0;      // routines of this script on the stack now
  uint64_t lastRoutineId_ = 0;
};

}  // namespace truck
