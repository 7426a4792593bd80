// Headless career play: game seconds simulated per wall second, heap
// allocations per steady-state frame and peak memory, on the shipped scene.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "game/autopilot.h"
#include "game/game_files.h"
#include "game/registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/physics/vehicle_rig.h"

#include "allocation_counter.h"

namespace truck {
namespace {

double peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The truck driving in a wide circle on the career map, frame after frame,
// on as many physics threads as the argument says (the window's play takes
// more than one).
void BM_CareerFrame(benchmark::State& state) {
  auto rt = makeGameRuntime();
  rt->setPhysicsThreads(static_cast<int>(state.range(0)));
  rt->scenes().setBuildFiles(buildListFiles());
  rt->scenes().loadNow(rt->scenes().buildIndexOf("Career"));
  rt->input().setAxis("Vertical", 0.6f);
  rt->input().setAxis("Horizontal", 0.3f);
  const float dt = 0.02f;
  rt->frames(600, dt);  // past start-up, the first saves and texts
  VehicleRig* rig = rt->scene().find<VehicleRig>();
  uint64_t allocs = 0, frames = 0;
  double game0 = rt->timeExact();
  for (auto _ : state) {
    rig->fuel = 100.f;  // an empty tank would stop the game
    uint64_t before = gAllocations.load();
    rt->frame(dt);
    allocs += gAllocations.load() - before;
    ++frames;
  }
  double game = rt->timeExact() - game0;
  state.counters["game_s_per_wall_s"] = benchmark::Counter(game, benchmark::Counter::kIsRate);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_CareerFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(3);

// Whole jobs through the autopilot, menus and all.
void BM_AutopilotJobs(benchmark::State& state) {
  double game = 0;
  for (auto _ : state) {
    AutopilotOptions o;
    o.jobs = 3;
    o.memoryStore = true;
    o.statusEvery = 0;
    o.out = std::fopen("/dev/null", "w");
    AutopilotResult r = runAutopilot(o);
    std::fclose(o.out);
    if (r.exitCode != 0) state.SkipWithError("the autopilot did not finish its jobs");
    game += r.gameSeconds;
  }
  state.counters["game_s_per_wall_s"] = benchmark::Counter(game, benchmark::Counter::kIsRate);
  state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_AutopilotJobs)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
}  // namespace truck

BENCHMARK_MAIN();
