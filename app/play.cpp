/*
 * Turns the parsed play arguments into a running window. It opens the saved progress, builds a
 * runtime on it, loads the first scene, then copies the remaining settings and passes both to
 * playWindowed, whose result becomes the exit status. The build list must be set before loading,
 * because loadNow(0) picks its scene by index in that list. A store or scene that fails to open
 * gives 1, an unknown quality level 2. A build without the frontend only prints a message and
 * returns 1.
 */
#include "play.h"

#include <cstdio>
#include <filesystem>

#include "game/game_files.h"
#include "game/promo_setup.h"
#include "game/registry.h"
#include "platform/scene/scene_loader.h"
#include "platform/view/quality_settings.h"
#ifdef TRUCK_HAS_FRONTEND
#include "frontend/play.h"
#include "frontend/window_settings.h"
#endif

namespace truck {

std::vector<std::string> shippedBuildFiles() {
  std::vector<std::string> out;
  for (auto& f : buildListFiles()) out.push_back(f.string());
  return out;
}

int runPlayCommand(const PlayArgs& a) {
#ifndef TRUCK_HAS_FRONTEND
  (void)a;
  std::fprintf(stderr, "truckgame: this build has no window (configured with TRUCK_FRONTEND=OFF)\n");
  return 1;
#else
  Runtime::Options ro;
  ro.seed = a.seed;
  ro.physicsThreads = a.physicsThreads;
  ro.device = std::make_unique<Device>();
  try {
    ro.store = PrefStore::openFile(storeFilePath(a.dataDir));
  } catch (const StoreError& e) {
    std::fprintf(stderr, "truckgame: %s\n", e.what());
    return 1;
  }
  auto rt = makeGameRuntime(std::move(ro));
  rt->log().setEcho(a.echoLog);
  std::string promoError;
  // A refused server is reported but does not stop play.
  if (!usePromoServer(*rt, a.promoServer, &promoError)) std::fprintf(stderr, "truckgame: %s\n", promoError.c_str());
  try {
    std::vector<std::filesystem::path> build;
    // Both arms of the conditional yield one temporary vector, which the range-for keeps alive for
    // the whole loop.
    for (const std::string& f : a.buildFiles.empty() ? shippedBuildFiles() : a.buildFiles) build.emplace_back(f);
    rt->scenes().setBuildFiles(build);
    if (!a.sceneFile.empty()) {
      // A lone scene keeps its build index when it is one of the list's.
      int index = -1;
      // The index stays -1 when no entry matches. The loop does not stop at a match, so of
      // duplicates the last one counts.
      for (size_t i = 0; i < build.size(); ++i)
        if (AssetCache::keyOf(build[i]) == AssetCache::keyOf(a.sceneFile)) index = static_cast<int>(i);
      rt->scenes().loadFileNow(a.sceneFile, index);
    } else {
      rt->scenes().loadNow(0);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "truckgame: %s\n", e.what());
    return 1;
  }
  PlayOptions o;
  if (!a.quality.empty()) {
    o.window.quality = QualitySettings::of(*rt).levelNamed(a.quality);
    // A negative level means the name or number was not recognised.
    if (o.window.quality < 0) {
      std::string names;
      for (auto& n : QualitySettings::of(*rt).names()) names += (names.empty() ? "\"" : ", \"") + n + "\"";
      std::fprintf(stderr, "truckgame: --quality takes a level's name (%s) or its number from 0, not \"%s\"\n",
                   names.c_str(), a.quality.c_str());
      return 2;
    }
  }
  o.settingsFile = windowSettingsPath(storeFilePath(a.dataDir));
  o.sizeGiven = a.sizeGiven;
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
