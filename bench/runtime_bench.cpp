// Frame cost of a scene of many scripted nodes, and the heap allocations a
// steady-state frame makes (counted with a replaced global operator new).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/scene/runtime.h"

#include "allocation_counter.h"

namespace truck {
namespace {

class Spinner : public GameScript {
 public:
  float angle = 0, ticks = 0;
  void start() override { startRoutine(tick(this)); }
  void update() override { angle += runtime().deltaTime() * 90.f; }
  // A static coroutine that gets the node's script as a pointer, so the script must outlive the
  // routine. Each round waits a quarter second, counts, then waits one more frame, which puts both
  // kinds of wait into the measured load.
  static TimedRoutine tick(Spinner* self) {
    for (;;) {
      co_await WaitSeconds{0.25f};
      self->ticks += 1;
      co_await NextFrame{};
    }
  }
};

std::unique_ptr<Runtime> makeScene(int nodes) {
  auto rt = std::make_unique<Runtime>();
  auto s = std::make_unique<Scene>(*rt, "Bench");
  for (int i = 0; i < nodes; ++i) s->createNode("N").add<Spinner>();
  rt->replaceScene(std::move(s));
  // Ten frames cover about 0.17 s, less than the 0.25 s wait, so the first ticks fall after this
  // warm-up.
  rt->frames(10, 1.f / 60);  // past every start()
  return rt;
}

void BM_Frame(benchmark::State& state) {
  int nodes = static_cast<int>(state.range(0));
  auto rt = makeScene(nodes);
  uint64_t allocs = 0, frames = 0;
  for (auto _ : state) {
    uint64_t before = gAllocations.load();
    rt->frame(1.f / 60);
    allocs += gAllocations.load() - before;
    ++frames;
  }
  // A rate that is inverted gives elapsed time divided by nodes times iterations: 1,000 nodes at
  // 50 microseconds a frame come out as 50 ns each.
  state.counters["ns_per_node"] =
      benchmark::Counter(static_cast<double>(nodes) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace truck

BENCHMARK_MAIN();
