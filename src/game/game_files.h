// Where the shipped scenes live, and the game's build list.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace truck {

// The scenes folder: beside the program (../scenes), else the source tree's.
std::filesystem::path scenesDir();
// The build list's scene files by index, from scenes/build.json.
std::vector<std::filesystem::path> buildListFiles();
// The store file under a data folder ("" means the user's data directory:
// $XDG_DATA_HOME/truckgame, else ~/.local/share/truckgame).
std::string storeFilePath(const std::string& dataDir);

}  // namespace truck
