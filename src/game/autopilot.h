// The headless autopilot: from the main menu into the career scene, a
// simple driver steers the truck with the rig's own throttle and steering
// towards the job point, views, takes and delivers jobs through the scene's
// buttons, and prints what the player would see.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace truck {

class Runtime;

struct AutopilotOptions {
  int jobs = 3;                  // deliveries before it stops
  uint64_t seed = 1;
  std::string dataDir;           // the store's folder ("" = the user's data folder)
  bool memoryStore = false;      // keep nothing on disk (tests)
  float dt = 0.02f;              // frame time
  double maxGameSeconds = 3600;  // gives up after this much game time
  double statusEvery = 60;       // game seconds between status lines (0: none)
  std::FILE* out = stdout;
};

struct AutopilotResult {
  int exitCode = 0;
  int jobsDone = 0;
  double gameSeconds = 0;
  uint64_t frames = 0;
  uint64_t stateHash = 0;  // of the store's values and every node's transform
  int totalMoney = 0;      // as stored at the end
  int completedJobs = 0;   // "complatedLevel" at the end
};

AutopilotResult runAutopilot(const AutopilotOptions& o);
// A hash of every stored value and every node's world placement.
uint64_t stateHash(Runtime& rt);

}  // namespace truck
