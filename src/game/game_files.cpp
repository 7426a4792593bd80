/*
 * Works out where the scenes and the store file are, and turns the build list into full paths.
 * buildListFiles rests on scenesDir, and a list it cannot use ends in a runtime_error whose text
 * begins with "build list".
 */
#include "game/game_files.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unistd.h>

#include "platform/core/json_file.h"

namespace truck {

namespace fs = std::filesystem;

fs::path scenesDir() {
  std::error_code ec;
  // The link names the running program on Linux: /opt/g/bin/truckgame leads to /opt/g/scenes,
  // taken only if build.json is there. The error_code forms report failure without throwing.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path beside = exe.parent_path().parent_path() / "scenes";
    if (fs::exists(beside / "build.json", ec)) return beside;
  }
  return fs::path(TRUCK_SOURCE_DIR) / "scenes";
}

std::vector<fs::path> buildListFiles() {
  fs::path dir = scenesDir();
  fs::path file = dir / "build.json";
  nlohmann::json j;
  try {
    j = readJsonInput(file);
  } catch (const InputFileError& e) {
    throw std::runtime_error(std::string("build list ") + e.what());
  }
  // Tested left to right, so "scenes" is looked up only in an object that has it.
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
    throw std::runtime_error("build list " + file.string() + ": expected {\"scenes\": [FILE, ...]}");
  std::vector<fs::path> out;
  for (auto& s : j["scenes"]) {
    if (!s.is_string()) throw std::runtime_error("build list " + file.string() + ": scene entries are file names");
    out.push_back(dir / s.get<std::string>());
  }
  return out;
}

std::string storeFilePath(const std::string& dataDir) {
  fs::path dir;
  // A variable that is set but empty counts as unset.
  if (!dataDir.empty()) dir = dataDir;
  else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) dir = fs::path(x) / "truckgame";
  else if (const char* h = std::getenv("HOME"); h && *h) dir = fs::path(h) / ".local/share/truckgame";
  else dir = "truckgame-data";
  return (dir / "progress.db").string();
}

}  // namespace truck
