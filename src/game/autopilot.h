// The headless autopilot: from the main menu into the career scene, a
// simple driver steers the truck with the rig's own throttle and steering
// towards the job point, views, takes and delivers jobs through the scene's
// buttons, and prints what the player would see.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace truck {

class Runtime;

struct AutopilotOptions {
  int jobs = 3;                  // deliveries before it stops (0: no limit)
  uint64_t seed = 1;
  std::string dataDir;           // the store's folder ("" = the user's data folder)
  bool memoryStore = false;      // keep nothing on disk (tests)
  float dt = 0.02f;              // frame time
  double maxGameSeconds = 3600;  // gives up after this much game time
  double statusEvery = 60;       // game seconds between status lines (0: none)
  bool reportMemory = false;     // resident memory every game hour and at the end
  bool refuel = false;           // fills an empty tank, for scenes without pumps (soak runs)
  int physicsThreads = 1;        // see Runtime::Options
  std::FILE* out = stdout;
};

struct AutopilotResult {
  int exitCode = 0;
  int jobsDone = 0;
  int jobsCancelled = 0;   // give-ups after 15 game minutes without a job taken or delivered
  double gameSeconds = 0;
  uint64_t frames = 0;
  uint64_t stateHash = 0;  // of the store's values and every node's transform
  // What the summary prints: the store's money and job count
  // ("complatedLevel") at the end, the truck's fuel, and the fuel the store
  // holds (none until something saves it).
  int32_t totalMoney = 0, completedJobs = 0;
  float fuel = 0;
  std::optional<float> storedFuel;
  // Resident memory in kB after the first game hour (0 if the run was
  // shorter) and at the end; only with reportMemory.
  long residentKbFirstHour = 0, residentKbEnd = 0;
};

AutopilotResult runAutopilot(const AutopilotOptions& o);
// A hash of every stored value and every node's world placement.
uint64_t stateHash(Runtime& rt);
// This process's resident memory in kB (0 where it cannot be read).
long residentMemoryKb();

}  // namespace truck
