// A small headless drive that shows the runtime at work until the game's
// own scenes take over the program's default job.
#pragma once
#include <cstdint>
#include <string>

namespace truck {

// Returns the process exit status.
int runDemo(const std::string& dataDir, uint64_t seed);
// The store file under a data folder ("" means the user's data directory).
std::string storeFilePath(const std::string& dataDir);

}  // namespace truck
