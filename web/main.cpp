// The game in a web page. The page (site/page.js) mounts the saved-progress
// folder on IndexedDB, makes sure no other tab of the game is open, and
// fetches a recorded input file when the address asks for one; then this
// starts the game on the shipped build list and runs one frame per
// animation frame of the browser.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/input_script.h"
#include "frontend/scene_renderer.h"
#include "frontend/ui_interaction.h"
#include "frontend/window_settings.h"
#include "frontend/windowed_game.h"
#include "game/game_files.h"
#include "game/registry.h"
#include "platform/core/device.h"
#include "platform/scene/runtime.h"
#include "platform/services/game_settings.h"
#include "platform/store/pref_store.h"
#include "platform/ui/text_label.h"
#include "platform/view/quality_settings.h"
#include "platform/view/camera.h"

// clang-format off
EM_JS(void, truck_open_tab, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener,noreferrer"); });
EM_JS(void, truck_page_error, (const char* text), { Module.truckPageError(UTF8ToString(text)); });
EM_JS(void, truck_page_ready, (), { Module.truckPageReady(); });
EM_JS(int, truck_page_text, (const char* name, char* out, int size), {
  const v = String(Module.truckPage[UTF8ToString(name)] ?? "");
  if (out) stringToUTF8(v, out, size);
  return lengthBytesUTF8(v) + 1;
});
// clang-format on
extern "C" void truck_js_deps();  // web/library.js: what the browser audio needs linked

namespace truck {
namespace {

// Opens web addresses in a new tab; any other link (a store's own scheme)
// is only recorded, and the panel logs that it could not be opened.
class WebDevice : public Device {
 public:
  bool openUrl(const std::string& url) override {
    opened_.push_back(url);
    if (!isWebUrl(url)) return false;
    truck_open_tab(url.c_str());
    return true;
  }
};

std::string pageText(const char* name) {
  int n = truck_page_text(name, nullptr, 0);
  std::string s(static_cast<size_t>(n), '\0');
  truck_page_text(name, s.data(), n);
  s.resize(static_cast<size_t>(n - 1));
  return s;
}

// Frame figures of one scene: the time of the game's own work, and the
// time between animation frames (what the player sees).
struct SceneFrames {
  std::string scene;
  std::vector<double> work, interval;
};

struct WebGame {
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<WindowedGame> game;
  float fixed = 0.f;  // the replay's frame time, or 0 for real time
  double last = 0;
  bool stopped = false;
  std::string lastScene;
  uint64_t sceneSince = 0;
  std::vector<SceneFrames> frames;
  std::string status;  // truck_status's answer, kept until the next call
  // The quality level the player chose, kept beside the progress (and with
  // it on IndexedDB) as the window keeps it.
  std::string settingsFile;
  WindowSettings settings;
  int savedQuality = -1;
};

WebGame* app = nullptr;

// The first frames of a scene load and upload: the figures leave them out.
constexpr uint64_t kWarmUpFrames = 30;

void stop(const std::string& why) {
  app->stopped = true;
  std::fprintf(stderr, "truckgame: %s\n", why.c_str());
  truck_page_error(why.c_str());
  emscripten_cancel_main_loop();
}

void frame() {
  if (app->stopped) return;
  Runtime& rt = *app->rt;
  const double start = emscripten_get_now();
  float dt = app->fixed;
  if (dt <= 0.f) dt = std::clamp(static_cast<float>((start - app->last) / 1000.0), 1e-4f, rt.maximumDeltaTime());
  const double interval = start - app->last;
  app->last = start;
  bool running = true;
  try {
    running = app->game->step(dt);
  } catch (const std::exception& e) {
    stop(e.what());
    return;
  }
  for (const std::string& err : rt.scenes().takeErrors()) std::fprintf(stderr, "truckgame: %s\n", err.c_str());
  const std::string& name = rt.scenes().activeSceneName();
  if (name != app->lastScene) {
    app->lastScene = name;
    app->sceneSince = app->game->frame();
  }
  if (app->game->frame() > app->sceneSince + kWarmUpFrames) {
    auto it = std::find_if(app->frames.begin(), app->frames.end(), [&](auto& f) { return f.scene == name; });
    if (it == app->frames.end()) it = app->frames.insert(app->frames.end(), SceneFrames{name, {}, {}});
    it->work.push_back(emscripten_get_now() - start);
    it->interval.push_back(interval);
  }
  if (app->game->frame() == 1) truck_page_ready();
  QualitySettings& quality = QualitySettings::of(rt);
  if (quality.chosenLevel() != app->savedQuality) {
    app->savedQuality = quality.chosenLevel();
    app->settings.quality = quality.name(app->savedQuality);
    try {
      app->settings.save(app->settingsFile);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "truckgame: window settings %s\n", e.what());
    }
  }
  if (!running) {
    rt.store().flush();
    stop("the game has ended; reload the page to play again");
  }
}

nlohmann::json figures(const std::vector<double>& v) {
  if (v.empty()) return nullptr;
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  double sum = 0;
  for (double x : s) sum += x;
  auto pct = [&](double p) { return s[std::min(s.size() - 1, static_cast<size_t>(p * static_cast<double>(s.size())))]; };
  return {{"frames", s.size()}, {"mean", sum / static_cast<double>(s.size())}, {"median", pct(0.5)},
          {"p95", pct(0.95)}, {"worst", s.back()}};
}

}  // namespace
}  // namespace truck

extern "C" {

// What the page and its tests read: the frame, the scene, the replay, the
// texts shown, and frame figures by scene.
EMSCRIPTEN_KEEPALIVE const char* truck_status() {
  using namespace truck;
  if (!app || !app->game) return "{}";
  nlohmann::json j;
  j["frame"] = app->game->frame();
  j["scene"] = app->rt->scenes().activeSceneName();
  j["sceneIndex"] = app->rt->scenes().activeSceneIndex();
  j["buildListSize"] = app->rt->scenes().buildList().size();
  j["replaying"] = app->game->replaying();
  j["replayFinished"] = app->game->replayFinished();
  j["stopped"] = app->stopped;
  j["audio"] = app->game->audioOpen();
  j["renderer"] = app->game->glRenderer();
  nlohmann::json texts = nlohmann::json::array();
  for (const UiItem& it : app->game->interface().items)
    if (it.label && !it.label->text.empty()) texts.push_back({{"node", it.node->path()}, {"text", it.label->text}});
  j["texts"] = std::move(texts);
  // Where the buttons are, on the reference screen (y up), for tapping them.
  nlohmann::json buttons = nlohmann::json::object();
  for (const UiItem& it : app->game->interface().items)
    if (it.button) buttons[it.node->path()] = {it.area.centre().x, it.area.centre().y};
  j["buttons"] = std::move(buttons);
  // The keys held now (by the keyboard or by fingers on the touch controls).
  const auto& held = app->game->interaction().keys().heldKeys();
  std::vector<std::string> keys(held.begin(), held.end());
  std::sort(keys.begin(), keys.end());
  j["keys"] = keys;
  if (const Camera* cam = Camera::main(app->rt->scene())) {
    const Vec3 p = cam->transform().position();
    j["camera"] = {p.x, p.y, p.z};
  }
  // Where the touch controls are, on the reference screen (y up).
  const TouchControls& touch = app->game->interaction().touchControls();
  nlohmann::json controls = nlohmann::json::array();
  if (touch.shown())
    for (auto& c : touch.controls())
      controls.push_back({{"key", c.key}, {"centre", {c.area.centre().x, c.area.centre().y}}});
  j["touchControls"] = std::move(controls);
  j["screen"] = {app->game->mapping().reference.x, app->game->mapping().reference.y};
  nlohmann::json scenes = nlohmann::json::object();
  for (const auto& f : app->frames) scenes[f.scene] = {{"work", figures(f.work)}, {"interval", figures(f.interval)}};
  j["frameTimes"] = std::move(scenes);
  app->status = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return app->status.c_str();
}

// Stops the frames (the page's tests, before a reload), with the store
// flushed to its file.
EMSCRIPTEN_KEEPALIVE void truck_pause() {
  using namespace truck;
  if (!app || app->stopped) return;
  app->stopped = true;
  emscripten_cancel_main_loop();
  app->rt->store().flush();
}

// Asks for a scene of the build list, as a button of the game does (the
// tests visit every scene this way).
EMSCRIPTEN_KEEPALIVE void truck_load_scene(int index) {
  using namespace truck;
  if (app && app->rt) app->rt->scenes().loadScene(index);
}

// Every stored value, as a JSON object.
EMSCRIPTEN_KEEPALIVE const char* truck_store_text() {
  using namespace truck;
  if (!app || !app->rt) return "{}";
  nlohmann::json j = nlohmann::json::object();
  for (auto& entry : app->rt->store().entries()) std::visit([&](auto& v) { j[entry.first] = v; }, entry.second);
  app->status = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return app->status.c_str();
}

}  // extern "C"

int main() {
  using namespace truck;
  truck_js_deps();
  app = new WebGame;
  Runtime::Options ro;
  ro.device = std::make_unique<WebDevice>();
  try {
    ro.store = PrefStore::openFile(storeFilePath("/data"));
  } catch (const StoreError& e) {
    truck_page_error(e.what());
    std::fprintf(stderr, "truckgame: %s\n", e.what());
    return 1;
  }
  app->rt = makeGameRuntime(std::move(ro));
  Runtime& rt = *app->rt;
  app->settingsFile = windowSettingsPath(storeFilePath("/data"));
  std::string error;
  app->settings = WindowSettings::load(app->settingsFile, error);
  if (!error.empty()) std::fprintf(stderr, "truckgame: window settings %s; playing with the defaults\n", error.c_str());
  QualitySettings& quality = QualitySettings::of(rt);
  if (app->settings.quality) {
    if (int level = quality.levelNamed(*app->settings.quality); level >= 0) quality.restoreChosen(level);
  }
  app->savedQuality = quality.chosenLevel();
  // The more-apps panel asks the page's own server.
  GameSettings::of(rt).promoServerBase = pageText("origin");
  try {
    rt.scenes().setBuildFiles(buildListFiles());
    rt.scenes().loadNow(0);
    WindowOptions wo;
    wo.width = std::max(1, std::stoi(pageText("width")));
    wo.height = std::max(1, std::stoi(pageText("height")));
    wo.audio = pageText("mute") != "1";
    wo.touch = pageText("touch") == "1";
    app->game = std::make_unique<WindowedGame>(rt, wo);
    if (std::string input = pageText("input"); !input.empty()) {
      InputScript script = InputScript::load(input);
      app->fixed = script.dt;
      app->game->replay(std::move(script));
    }
  } catch (const std::exception& e) {
    truck_page_error(e.what());
    std::fprintf(stderr, "truckgame: %s\n", e.what());
    return 1;
  }
  app->last = emscripten_get_now();
  emscripten_set_main_loop(frame, 0, false);
  return 0;
}
