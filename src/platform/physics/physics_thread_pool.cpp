#include "platform/physics/physics_thread_pool.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace truck {

namespace {

void pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// A step makes hundreds of calls a few microseconds apart: a worker spins
// this long after its last job before it sleeps, so it is awake for the
// next call of the same step.
constexpr auto kSpinFor = std::chrono::microseconds(100);

}  // namespace

PhysicsThreadPool::PhysicsThreadPool(int maxThreads)
    : btITaskScheduler("PhysicsThreadPool"), max_(std::clamp(maxThreads, 1, int(BT_MAX_THREAD_COUNT))) {}

PhysicsThreadPool::~PhysicsThreadPool() {
  stop_.store(true);
  announce();
  for (std::thread& t : workers_) t.join();
}

void PhysicsThreadPool::setNumThreads(int threads) {
  threads_ = std::clamp(threads, 1, max_);
  while (static_cast<int>(workers_.size()) < threads_ - 1) {
    const int index = static_cast<int>(workers_.size());
    // From the calls made so far: a thread can start running after later
    // ones, the last of them the stop.
    workers_.emplace_back([this, index, seen = calls_.load()] { workerLoop(index, seen); });
  }
  active_.store(threads_ - 1, std::memory_order_release);
}

void PhysicsThreadPool::parallelFor(int begin, int end, int grain, const btIParallelForBody& body) {
  run(begin, end, grain, &body, nullptr);
}

btScalar PhysicsThreadPool::parallelSum(int begin, int end, int grain, const btIParallelSumBody& body) {
  return run(begin, end, grain, nullptr, &body);
}

btScalar PhysicsThreadPool::run(int begin, int end, int grain, const btIParallelForBody* loop,
                                const btIParallelSumBody* sum) {
  grain = std::max(grain, 1);
  const int count = end - begin;
  if (count <= 0) return 0;
  if (count <= grain || threads_ <= 1 || busy_.test_and_set(std::memory_order_acquire)) {
    if (loop) {
      loop->forLoop(begin, end);
      return 0;
    }
    return sum->sumLoop(begin, end);
  }
  const int jobs = (count - 1) / grain + 1;
  {
    std::lock_guard lock(mutex_);
    batch_.loop = loop;
    batch_.sum = sum;
    batch_.begin = begin;
    batch_.end = end;
    batch_.grain = grain;
    batch_.jobs = jobs;
    batch_.next = 0;
    batch_.done.store(0, std::memory_order_relaxed);
    if (sum && static_cast<int>(parts_.size()) < jobs) parts_.resize(jobs);
  }
  announce();
  work();
  // The rest are running on workers: wait for every one, yielding the core
  // now and then in case a worker is waiting for it.
  for (int spins = 0; batch_.done.load(std::memory_order_acquire) < jobs; ++spins) {
    if (spins % 256 == 255) std::this_thread::yield();
    else pause();
  }
  btScalar total = 0;
  if (sum)
    for (int j = 0; j < jobs; ++j) total += parts_[j];
  busy_.clear(std::memory_order_release);
  return total;
}

// Both sides count first and look second (sequentially consistent): a
// worker going to sleep sees the new call, or the caller sees the sleeper
// and wakes it under the lock it sleeps with.
void PhysicsThreadPool::announce() {
  calls_.fetch_add(1);
  if (sleepers_.load() > 0) {
    std::lock_guard lock(sleepMutex_);
    wake_.notify_all();
  }
}

void PhysicsThreadPool::sleep(uint32_t seen) {
  std::unique_lock lock(sleepMutex_);
  sleepers_.fetch_add(1);
  wake_.wait(lock, [&] { return calls_.load() != seen; });
  sleepers_.fetch_sub(1);
}

void PhysicsThreadPool::work() {
  for (;;) {
    int job, from, to;
    const btIParallelForBody* loop;
    const btIParallelSumBody* sum;
    {
      // A worker that woke late may take jobs of the call after the one it
      // woke for: whatever it takes under the lock belongs to the call that
      // is waiting for it.
      std::lock_guard lock(mutex_);
      if (batch_.next >= batch_.jobs) return;
      job = batch_.next++;
      from = batch_.begin + job * batch_.grain;
      to = std::min(from + batch_.grain, batch_.end);
      loop = batch_.loop;
      sum = batch_.sum;
    }
    if (loop) loop->forLoop(from, to);
    else parts_[job] = sum->sumLoop(from, to);
    batch_.done.fetch_add(1, std::memory_order_release);
  }
}

void PhysicsThreadPool::workerLoop(int index, uint32_t seen) {
  for (;;) {
    uint32_t now = calls_.load(std::memory_order_acquire);
    if (now == seen) {
      if (index < active_.load(std::memory_order_relaxed)) {
        const auto until = std::chrono::steady_clock::now() + kSpinFor;
        for (int spins = 1; now == seen; ++spins) {
          pause();
          now = calls_.load(std::memory_order_acquire);
          if (spins % 64 == 0 && std::chrono::steady_clock::now() > until) break;
        }
      }
      if (now == seen) {
        sleep(seen);
        continue;
      }
    }
    seen = now;
    if (stop_.load(std::memory_order_acquire)) return;
    if (index < active_.load(std::memory_order_acquire)) work();
  }
}

}  // namespace truck
