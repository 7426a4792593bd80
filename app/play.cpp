#include "play.h"

#include <cstdio>
#include <filesystem>

#include "game/demo.h"
#include "game/game_files.h"
#include "game/registry.h"
#include "platform/scene_loader.h"
#ifdef TRUCK_HAS_FRONTEND
#include "frontend/play.h"
#endif

namespace truck {

int runPlayCommand(const PlayArgs& a) {
#ifndef TRUCK_HAS_FRONTEND
  (void)a;
  std::fprintf(stderr, "truckgame: this build has no window (configured with TRUCK_FRONTEND=OFF)\n");
  return 1;
#else
  Runtime::Options ro;
  ro.seed = a.seed;
  ro.device = std::make_unique<Device>();
  try {
    ro.store = PrefStore::openFile(storeFilePath(a.dataDir));
  } catch (const StoreError& e) {
    std::fprintf(stderr, "truckgame: %s\n", e.what());
    return 1;
  }
  auto rt = makeGameRuntime(std::move(ro));
  rt->log().setEcho(a.echoLog);
  try {
    std::vector<std::filesystem::path> build;
    if (a.buildFiles.empty()) build = buildListFiles();
    for (const std::string& f : a.buildFiles) build.emplace_back(f);
    rt->scenes().setBuildFiles(build);
    if (!a.sceneFile.empty()) {
      // A lone scene keeps its build index when it is one of the list's.
      int index = -1;
      for (size_t i = 0; i < build.size(); ++i)
        if (AssetCache::keyOf(build[i]) == AssetCache::keyOf(a.sceneFile)) index = static_cast<int>(i);
      rt->scenes().loadFileNow(a.sceneFile, index);
    } else {
      rt->scenes().loadNow(0);
    }
  } catch (const std::runtime_error& e) {
    // A broken scene file or build list.
    std::fprintf(stderr, "truckgame: %s\n", e.what());
    return 1;
  }
  PlayOptions o;
  o.window.width = a.width;
  o.window.height = a.height;
  o.window.fullscreen = a.fullscreen;
  o.window.audio = !a.mute;
  o.frames = a.frames;
  o.screenshot = a.screenshot;
  o.inputFile = a.inputFile;
  o.recordFile = a.recordFile;
  o.frameTime = a.frameTime;
  o.bench = a.bench;
  return playWindowed(*rt, o);
#endif
}

}  // namespace truck
