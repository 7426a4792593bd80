// The threads a threaded physics world steps on, in place of Bullet's own
// scheduler: on a busy machine a process that had stepped worlds on two
// threads, then three, then two again crashed in that scheduler's worker
// loop about one run in ten. Here changing the count only says how many
// workers take part; each call waits for every one of its jobs, and a
// sum's parts are added in the order of its jobs, so a threaded step
// repeats exactly.
#pragma once
#include <LinearMath/btThreads.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace truck {

class PhysicsThreadPool final : public btITaskScheduler {
 public:
  // Up to maxThreads at once, the caller's own included; workers start as
  // they are first needed.
  explicit PhysicsThreadPool(int maxThreads);
  ~PhysicsThreadPool() override;
  PhysicsThreadPool(const PhysicsThreadPool&) = delete;
  PhysicsThreadPool& operator=(const PhysicsThreadPool&) = delete;

  int getMaxNumThreads() const override { return max_; }
  int getNumThreads() const override { return threads_; }
  void setNumThreads(int threads) override;
  void parallelFor(int begin, int end, int grain, const btIParallelForBody& body) override;
  btScalar parallelSum(int begin, int end, int grain, const btIParallelSumBody& body) override;

 private:
  // One call's jobs, each `grain` iterations from `begin`.
  struct Batch {
    const btIParallelForBody* loop = nullptr;
    const btIParallelSumBody* sum = nullptr;
    int begin = 0, end = 0, grain = 1, jobs = 0;
    int next = 0;  // the next job to hand out (under mutex_)
    std::atomic<int> done{0};
  };
  btScalar run(int begin, int end, int grain, const btIParallelForBody* loop, const btIParallelSumBody* sum);
  // Takes and runs jobs until none is left to hand out.
  void work();
  void workerLoop(int index, uint32_t seen);
  // A new call for the workers, and a worker's sleep until one comes.
  void announce();
  void sleep(uint32_t seen);

  const int max_;
  int threads_ = 1;
  std::mutex mutex_;
  Batch batch_;
  std::vector<btScalar> parts_;  // a sum's part from each job, kept between calls
  // Bumped for every call handed to the workers; they spin on it a while
  // after their last job, then sleep until it moves.
  std::atomic<uint32_t> calls_{0};
  std::atomic<int> sleepers_{0};
  std::mutex sleepMutex_;
  std::condition_variable wake_;
  std::atomic<int> active_{0};  // workers that take part: threads_ - 1
  std::atomic<bool> stop_{false};
  std::atomic_flag busy_ = ATOMIC_FLAG_INIT;  // a call from inside a job runs on its own thread
  std::vector<std::thread> workers_;
};

}  // namespace truck
