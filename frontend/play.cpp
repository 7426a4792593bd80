/*
 * Runs the game in a window from start-up to exit status: it settles the frame time, window size
 * and quality level from the options and the kept settings, then steps the game until it stops or
 * the asked number of frames is reached. Failures before the loop return 1 at once. An exception
 * inside the loop sets the status instead, so the recording, the window size, the benchmark report
 * and the last store save still get their turn. Benchmark figures gather per scene during the loop
 * and are printed after it.
 */
#include "frontend/play.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <cstdio>
#include <thread>
#include <vector>

#include "frontend/scene_renderer.h"
#include "frontend/window_settings.h"
#include "platform/scene/runtime.h"
#include "platform/view/quality_settings.h"

namespace truck {

namespace {

using Clock = std::chrono::steady_clock;

// Real-time play does not spin faster than this where vsync does not hold it.
constexpr double kFastestFrame = 1.0 / 144.0;
// The benchmark leaves out the first frames (scene start, first uploads).
constexpr int kWarmUpFrames = 30;

// Frame times of one scene, with the shares of the frame's parts.
struct SceneFrames {
  // The time lists and part sums grow by one measured frame at a time, while the counts are
  // overwritten and so describe the last one.
  std::string scene;
  std::vector<double> ms;
  FrameTimes parts;  // sums
  int cameras = 0, shapes = 0, drawCalls = 0;
  size_t interfaceNodes = 0;
};

void reportFrames(const std::vector<SceneFrames>& scenes, const WindowedGame& game) {
  std::printf("bench: %dx%d window, renderer %s\n", static_cast<int>(game.mapping().window.x),
              static_cast<int>(game.mapping().window.y), game.glRenderer().c_str());
  if (scenes.empty()) std::printf("bench: no frames measured (run more than %d frames)\n", kWarmUpFrames);
  for (const SceneFrames& f : scenes) {
    std::vector<double> sorted = f.ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : sorted) sum += v;
    const double n = static_cast<double>(sorted.size());
    const double mean = sum / n;
    // The index is cut to a whole number and held inside the list: of 200 sorted times, 0.5 picks
    // index 100. The list cannot be empty, since an entry gets its first time as soon as it is
    // made.
    auto pct = [&](double p) { return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * n))]; };
    std::printf("bench: scene \"%s\": %zu frames: mean %.2f ms (%.0f fps), median %.2f ms, 95th percentile %.2f ms, "
                "worst %.2f ms\n",
                f.scene.c_str(), sorted.size(), mean, 1000.0 / mean, pct(0.5), pct(0.95), sorted.back());
    std::printf("bench:   mean parts: game %.2f ms, 3D %.2f ms, interface %.2f ms, sound and present %.2f ms\n",
                f.parts.game / n, f.parts.scene / n, f.parts.ui / n, f.parts.present / n);
    std::printf("bench:   last frame drew %d cameras, %d shapes in %d draw calls, %zu interface nodes\n", f.cameras,
                f.shapes, f.drawCalls, f.interfaceNodes);
  }
}

}  // namespace

int playWindowed(Runtime& rt, const PlayOptions& o) {
  std::optional<InputScript> script;
  if (!o.inputFile.empty()) {
    try {
      script = InputScript::load(o.inputFile);
    } catch (const InputScriptError& e) {
      std::fprintf(stderr, "truckgame: %s\n", e.what());
      return 1;
    }
  }
  if (!o.screenshot.empty() && o.frames <= 0) {
    std::fprintf(stderr, "truckgame: --screenshot needs --frames N (the frame to keep)\n");
    return 1;
  }
  // Replays, screenshots and benchmarks step the same frame time every run.
  float fixed = o.frameTime;
  // An explicit frame time wins, then the script's own, then 1/60 s. A value still at zero here
  // means real time, and the loop tests for that.
  if (fixed <= 0.f && (script || o.frames > 0 || o.bench)) fixed = script ? script->dt : 1.f / 60.f;

  WindowOptions wo = o.window;
  // Waiting for the display would otherwise be counted in the measured frame times.
  if (o.bench) wo.vsync = false;
  // What the player chose in earlier runs. A broken file is said so and
  // left as it is until the player changes something.
  QualitySettings& quality = QualitySettings::of(rt);
  WindowSettings kept;
  if (!o.settingsFile.empty()) {
    std::string error;
    kept = WindowSettings::load(o.settingsFile, error);
    if (!error.empty()) std::fprintf(stderr, "truckgame: window settings %s; playing with the defaults\n", error.c_str());
    if (kept.quality) {
      int level = quality.levelNamed(*kept.quality);
      if (level >= 0) quality.restoreChosen(level);
      else std::fprintf(stderr, "truckgame: window settings %s: no quality level \"%s\"\n", o.settingsFile.c_str(),
                        kept.quality->c_str());
    }
    // A kept size gives way to a size asked for and to fullscreen; a width of zero or less means
    // that none was kept.
    if (!o.sizeGiven && !wo.fullscreen && kept.width > 0) {
      wo.width = kept.width;
      wo.height = kept.height;
    }
  }
  // Read after the kept level is restored, so that restoring it does not count as a change to
  // write back.
  int savedChosen = quality.chosenLevel();
  // Writes only when there is a file and something differs. The copy in kept moves on after a
  // successful save, so a failed write does not pass for a stored one.
  auto keep = [&](const WindowSettings& s) {
    if (o.settingsFile.empty() || s == kept) return;
    try {
      s.save(o.settingsFile);
      kept = s;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "truckgame: window settings %s\n", e.what());
    }
  };
  std::unique_ptr<WindowedGame> game;
  try {
    game = std::make_unique<WindowedGame>(rt, wo);
  } catch (const FrontendError& e) {
    std::fprintf(stderr, "truckgame: %s\n", e.what());
    return 1;
  }
  // The script is moved away here, so its frame time had to be read before this point.
  if (script) game->replay(std::move(*script));
  if (!o.recordFile.empty()) game->startRecording();

  // Frames after the warm-up and after each scene's first, by scene.
  std::vector<SceneFrames> bench;
  // The frame count at which the current scene was first seen; its own warm-up is counted from
  // here.
  uint64_t sceneSince = 0;
  std::string lastScene;
  auto last = Clock::now();
  int status = 0;
  try {
    for (;;) {
      // With 30 frames asked for, the step that begins at frame 29 is the last.
      bool lastFrame = o.frames > 0 && game->frame() + 1 >= static_cast<uint64_t>(o.frames);
      // The capture has to be requested before the step that draws the frame.
      if (lastFrame && !o.screenshot.empty()) game->captureNextFrame();
      auto start = Clock::now();
      float dt = fixed;
      if (dt <= 0.f) {
        dt = static_cast<float>(std::chrono::duration<double>(start - last).count());
        // The upper bound keeps a long stall from becoming one huge step. The lower one keeps the
        // step above zero, as on the first pass, where hardly any time has gone by.
        dt = std::clamp(dt, 1e-4f, rt.maximumDeltaTime());
      }
      last = start;
      bool running = game->step(dt);
      auto end = Clock::now();
      if (o.bench) {
        const std::string& name = rt.scenes().activeSceneName();
        if (name != lastScene) {
          lastScene = name;
          sceneSince = game->frame();
        }
        // A scene's first frames load and upload: they are left out.
        if (game->frame() > static_cast<uint64_t>(kWarmUpFrames) && game->frame() > sceneSince + kWarmUpFrames) {
          // Coming back to a scene adds to its earlier entry, so the report has one block per
          // scene, in the order they were first measured.
          auto it = std::find_if(bench.begin(), bench.end(), [&](const SceneFrames& f) { return f.scene == name; });
          if (it == bench.end()) it = bench.insert(bench.end(), SceneFrames{name});
          it->ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
          const FrameTimes& t = game->frameTimes();
          it->parts.game += t.game;
          it->parts.scene += t.scene;
          it->parts.ui += t.ui;
          it->parts.present += t.present;
          const auto& st = game->renderer().stats();
          it->cameras = st.cameras;
          it->shapes = st.instances;
          it->drawCalls = st.drawCalls;
          it->interfaceNodes = game->interface().items.size();
        }
      }
      // A new level is written as soon as it is noticed, not at the end of the run, so it outlasts
      // a run that ends badly.
      if (quality.chosenLevel() != savedChosen) {
        savedChosen = quality.chosenLevel();
        WindowSettings now = kept;
        now.quality = quality.name(quality.chosenLevel());
        keep(now);
      }
      for (const std::string& err : rt.scenes().takeErrors()) std::fprintf(stderr, "truckgame: %s\n", err.c_str());
      if (lastFrame && !o.screenshot.empty()) {
        // A failed write throws to the handler below the loop and makes the exit status 1.
        writePng(o.screenshot, game->capturedFrame());
        std::printf("screenshot: %s (frame %llu, scene \"%s\")\n", o.screenshot.c_str(),
                    static_cast<unsigned long long>(game->frame()), rt.scenes().activeSceneName().c_str());
      }
      if (!running || lastFrame) break;
      // A real-time frame that took 2 ms sleeps about 4.9 ms more, to fill 1/144 s. Fixed steps
      // run as fast as they can.
      if (fixed <= 0.f) {
        double spent = std::chrono::duration<double>(Clock::now() - start).count();
        if (spent < kFastestFrame) std::this_thread::sleep_for(std::chrono::duration<double>(kFastestFrame - spent));
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "truckgame: %s\n", e.what());
    status = 1;
  }
  if (!o.recordFile.empty()) {
    try {
      game->saveRecording(o.recordFile);
      std::printf("recorded input: %s\n", o.recordFile.c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "truckgame: %s\n", e.what());
      status = 1;
    }
  }
  // A size the player dragged the window to is kept for the next run.
  if (!wo.fullscreen) {
    // The comparison is with the size the window was opened at, not the kept one: a size asked for
    // on the command line and left alone does not replace the kept size.
    Vec2 size = game->mapping().window;
    WindowSettings now = kept;
    now.width = static_cast<int>(size.x);
    now.height = static_cast<int>(size.y);
    if (now.width != wo.width || now.height != wo.height) keep(now);
  }
  if (o.bench) reportFrames(bench, *game);
  // Every ended frame that can be written is; what cannot is named.
  if (!rt.store().save(true)) {
    // Values that reached the journal are safe; only the flush into the file failed.
    if (rt.store().hasPending()) {
      std::fprintf(stderr, "truckgame: progress since the last save is lost: %s\n", rt.store().saveError().c_str());
      status = 1;
    } else {
      std::fprintf(stderr, "truckgame: progress is saved in the store's journal, not yet in the file itself: %s\n",
                   rt.store().saveError().c_str());
    }
  }
  std::fflush(stdout);
  return status;
}

}  // namespace truck
