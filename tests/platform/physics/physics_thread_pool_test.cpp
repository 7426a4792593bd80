// The physics threads: a call returns only once every job of it has run,
// however late a worker is; a sum comes out the same on any number of
// threads; a call from inside a job, or on fewer threads, still runs every
// index once.
#include "platform/physics/physics_thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace truck {
namespace {

// Marks each index it is given. Made late, the first job a worker takes
// sleeps a quarter of a second, and the caller's own first job waits (up to
// two seconds) for a worker to have started one, so the call has to wait
// for a worker that is still busy.
struct Mark : btIParallelForBody {
  explicit Mark(std::vector<std::atomic<int>>& seen, bool late = false)
      : seen(seen), late(late), caller(std::this_thread::get_id()) {}
  void forLoop(int from, int to) const override {
    if (late && std::this_thread::get_id() == caller) {
      for (int i = 0; i < 2000 && !workerStarted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else if (late && !workerStarted.exchange(true)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    for (int i = from; i < to; ++i) seen[i].fetch_add(1);
  }
  std::vector<std::atomic<int>>& seen;
  bool late;
  std::thread::id caller;
  mutable std::atomic<bool> workerStarted{false};
};

TEST(PhysicsThreadPool, ACallReturnsOnlyOnceEveryJobHasRunOnce) {
  PhysicsThreadPool pool(4);
  pool.setNumThreads(4);
  EXPECT_EQ(pool.getNumThreads(), 4);
  for (bool late : {false, true}) {
    SCOPED_TRACE(late);
    std::vector<std::atomic<int>> seen(1000);
    Mark mark(seen, late);
    pool.parallelFor(0, 1000, 4, mark);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i].load(), 1) << "index " << i;
    if (late) {
      EXPECT_TRUE(mark.workerStarted) << "no worker took a job";
    }
  }
}

// A sum of values whose order changes the rounding: the parts are added in
// the order of the calls' jobs, on whichever thread each one ran.
struct Spread : btIParallelSumBody {
  btScalar sumLoop(int from, int to) const override {
    btScalar s = 0;
    for (int i = from; i < to; ++i) s += (i % 2 ? 1e7f : 1.f) / float(i + 1);
    return s;
  }
};

TEST(PhysicsThreadPool, ASumIsTheSameOnAnyNumberOfThreads) {
  PhysicsThreadPool pool(4);
  Spread body;
  btScalar serial = 0;
  for (int from = 0; from < 1000; from += 7) serial += body.sumLoop(from, std::min(from + 7, 1000));
  for (int threads : {1, 2, 3, 4}) {
    SCOPED_TRACE(threads);
    pool.setNumThreads(threads);
    for (int run = 0; run < 20; ++run) ASSERT_EQ(pool.parallelSum(0, 1000, 7, body), threads == 1 ? body.sumLoop(0, 1000) : serial);
  }
}

// A job that itself asks for a parallel loop gets it on its own thread.
struct Nested : btIParallelForBody {
  Nested(PhysicsThreadPool& pool, std::vector<std::atomic<int>>& seen) : pool(pool), seen(seen) {}
  void forLoop(int from, int to) const override {
    for (int i = from; i < to; ++i) pool.parallelFor(i * 10, i * 10 + 10, 2, Mark(seen));
  }
  PhysicsThreadPool& pool;
  std::vector<std::atomic<int>>& seen;
};

TEST(PhysicsThreadPool, CallsFromInsideAJobAndOnAChangingCountRunEveryIndexOnce) {
  PhysicsThreadPool pool(3);
  pool.setNumThreads(99);
  EXPECT_EQ(pool.getNumThreads(), 3);
  std::vector<std::atomic<int>> seen(200);
  pool.parallelFor(0, 20, 1, Nested(pool, seen));
  pool.setNumThreads(2);
  pool.parallelFor(0, 20, 3, Mark(seen));
  pool.setNumThreads(0);
  EXPECT_EQ(pool.getNumThreads(), 1);
  pool.parallelFor(20, 200, 3, Mark(seen));
  for (int i = 0; i < 200; ++i) ASSERT_EQ(seen[i].load(), 2) << "index " << i;
  // The count changed between every two calls, as worlds on different
  // counts in one process do.
  for (int round = 0; round < 2000; ++round) {
    pool.setNumThreads(1 + round % 3);
    pool.parallelFor(0, 200, 5, Mark(seen));
  }
  for (int i = 0; i < 200; ++i) ASSERT_EQ(seen[i].load(), 2002) << "index " << i;
}

}  // namespace
}  // namespace truck
