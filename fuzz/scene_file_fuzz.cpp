// Any bytes as a scene file, loaded with every game type: the loader must
// refuse a bad file with a SceneLoadError and nothing else. The file sits in
// a scratch folder beside the game's templates and the test fixtures, so
// inputs grown from the seeds still reach template and asset files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "game/registry.h"
#include "platform/scene/scene_loader.h"

namespace {

namespace fs = std::filesystem;

fs::path makeFolder() {
  fs::path dir = fs::temp_directory_path() / ("truck-scene-fuzz-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path src = TRUCK_SOURCE_DIR;
  std::error_code ec;
  auto link = [&](const fs::path& target) { fs::create_symlink(target, dir / target.filename(), ec); };
  for (const auto& e : fs::directory_iterator(src / "scenes")) link(e.path());
  for (const auto& sub : fs::directory_iterator(src / "tests" / "fixtures"))
    if (sub.is_directory())
      for (const auto& e : fs::directory_iterator(sub.path())) link(e.path());
  return dir;
}

struct Folder {
  fs::path dir = makeFolder();
  fs::path input = dir / "fuzz_input.json";
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);  // removes the links, never what they point at
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folder folder;
  {
    std::ofstream out(folder.input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A fresh runtime each time: class-wide values and caches start empty.
  auto rt = truck::makeGameRuntime();
  truck::AssetCache cache(*rt);
  try {
    auto scene = truck::loadSceneFile(*rt, cache, folder.input);
  } catch (const truck::SceneLoadError& e) {
    // The message must name the file it refuses (or one the file names).
    if (std::string_view(e.what()).find(".json") == std::string_view::npos) {
      std::fprintf(stderr, "scene_file_fuzz: a refusal names no file: %s\n", e.what());
      std::abort();
    }
  }
  // Any other exception escapes and is reported as a crash.
  return 0;
}
