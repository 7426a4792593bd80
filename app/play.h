// `truckgame play`: the game in a window, on the shipped build list, a
// build list of one's own, or a single scene file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace truck {

struct PlayArgs {
  std::string dataDir;                  // "" : the user's data directory
  uint64_t seed = 1;
  std::string sceneFile;                // a lone scene to open
  std::vector<std::string> buildFiles;  // the build list, index 0 first
  int width = 1280, height = 720;
  bool sizeGiven = false;               // else the size the window kept, if any
  bool fullscreen = false;
  bool mute = false;
  int frames = 0;
  std::string screenshot, inputFile, recordFile;
  float frameTime = 0.f;
  bool bench = false;
  std::string quality;                  // "" : the game's own level
  bool echoLog = false;
  std::string promoServer;              // "" : the built-in promotion server
  int physicsThreads = 1;
};

// The scene files of the game's own build list, index 0 first.
std::vector<std::string> shippedBuildFiles();
// Returns the exit status.
int runPlayCommand(const PlayArgs& a);

}  // namespace truck
