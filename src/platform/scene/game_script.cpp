#include "platform/scene/game_script.h"

#include <algorithm>

#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"

namespace truck {

GameScript::~GameScript() {
  for (auto& s : slots_)
    if (s.h) s.h.destroy();
}

RoutineHandle GameScript::startRoutine(TimedRoutine r) {
  auto h = r.release();
  if (!h) return {};
  if (!node().activeInHierarchy()) {
    // Like a routine of a node that is switched off: it would never run.
    runtime().log().line("routine not started: node " + node().path() + " is inactive");
    h.destroy();
    return {};
  }
  h.promise().runtime = &runtime();
  uint64_t id = ++lastRoutineId_;
  slots_.push_back({h, id});
  resume(slots_.size() - 1);
  if (resuming_ == 0) compactRoutines();
  return {id};
}

void GameScript::resume(size_t i) {
  auto h = slots_[i].h;
  if (!h || slots_[i].stop) return;
  slots_[i].running = true;
  ++resuming_;
  h.resume();
  --resuming_;
  // The body may have started routines of its own: the vector may have
  // moved, so look the slot up again by index.
  Slot& s = slots_[i];
  s.running = false;
  const auto& p = h.promise();
  s.wait = p.wait;
  s.until = p.until;
  s.frame = p.frame;
  if (h.done()) {
    if (auto e = h.promise().error) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        runtime().log().line(std::string("routine error: ") + ex.what());
      } catch (...) {
        runtime().log().line("routine error");
      }
    }
    s.stop = true;
  }
  if (s.stop) {
    h.destroy();
    s.h = {};
    routinesEnded_ = true;
  }
}

bool GameScript::Slot::due(double now, uint64_t frameNow) const {
  using Wait = TimedRoutine::promise_type::Wait;
  // Waits on an operation ask it; the others are settled by the copy.
  if (wait == Wait::Op) return h.promise().ready();
  return TimedRoutine::promise_type::ended(wait, until, frame, now, frameNow);
}

void GameScript::runRoutines(double now, uint64_t frame) {
  ++resuming_;  // no compaction while this pass walks the slots
  size_t n = slots_.size();
  for (size_t i = 0; i < n; ++i) {
    Slot& s = slots_[i];
    if (s.h && !s.stop && !s.running && s.due(now, frame)) resume(i);
  }
  --resuming_;
  if (resuming_ == 0) compactRoutines();
}

void GameScript::compactRoutines() {
  if (!routinesEnded_) return;
  routinesEnded_ = false;
  std::erase_if(slots_, [](const Slot& s) { return !s.h; });
}

void GameScript::stopRoutine(RoutineHandle handle) {
  for (auto& s : slots_)
    if (s.id == handle.id && s.h) {
      s.stop = true;
      if (!s.running) {
        s.h.destroy();
        s.h = {};
        routinesEnded_ = true;
      }
    }
}

void GameScript::stopAllRoutines() {
  for (auto& s : slots_)
    if (s.h) {
      s.stop = true;
      if (!s.running) {
        s.h.destroy();
        s.h = {};
        routinesEnded_ = true;
      }
    }
  if (resuming_ == 0) compactRoutines();
}

size_t GameScript::runningRoutines() const {
  return std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.h && !s.stop; });
}

}  // namespace truck
