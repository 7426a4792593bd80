// Any bytes as a scenario file, run with every game type on the game's build
// list: a broken file, step or expectation must end as a failed result with
// a message, never a crash or a hang. Runs are held to a few hundred frames.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/game_files.h"
#include "game/registry.h"
#include "platform/scenario/scenario.h"

namespace {

namespace fs = std::filesystem;

// Beside the shipped scenarios, so the relative scene and template paths
// the seeds name still resolve.
struct Folder {
  fs::path dir = fs::temp_directory_path() / ("truck-scenario-fuzz-" + std::to_string(::getpid()));
  fs::path input = dir / "fuzz.scenario.json";
  Folder() {
    std::error_code ec;
    fs::create_directories(dir);
    fs::path src = fs::path(TRUCK_SOURCE_DIR) / "tests" / "scenarios";
    for (const auto& e : fs::recursive_directory_iterator(src, ec))
      if (e.is_regular_file() && e.path().extension() == ".json" &&
          e.path().string().find(".scenario.") == std::string::npos) {
        fs::path to = dir / fs::relative(e.path(), src);
        fs::create_directories(to.parent_path(), ec);
        fs::create_symlink(e.path(), to, ec);
      }
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);  // the links, never what they point at
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folder folder;
  {
    std::ofstream out(folder.input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  truck::ScenarioOptions o;
  o.makeRuntime = [](truck::Runtime::Options ro) { return truck::makeGameRuntime(std::move(ro)); };
  static const std::vector<fs::path> build = truck::buildListFiles();
  o.defaultBuild = build;
  o.maxFrames = 300;
  truck::ScenarioResult r = truck::runScenarioFile(folder.input, o);
  if (!r.passed && r.messages.empty()) {
    std::fprintf(stderr, "scenario_file_fuzz: a failure with no message\n");
    std::abort();
  }
  return 0;
}
