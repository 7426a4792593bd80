// A more-apps scene with either panel, against a promotion server on
// 127.0.0.1 that the test starts, and PNG icons made on the spot.
#pragma once
#include <gtest/gtest.h>
#include <spng.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "game/registry.h"
#include "platform/ui/button.h"
#include "platform/services/game_settings.h"
#include "platform/ui/grid_layout.h"
#include "platform/services/http_client.h"
#include "platform/ui/image.h"
#include "platform/services/promo_server.h"
#include "platform/temp_files.h"
#include "promo/app_system.h"
#include "promo/app_system_x.h"

namespace truck::testing {

inline const std::filesystem::path kSourceDir = TRUCK_SOURCE_DIR;
inline const std::filesystem::path kPanelScene = std::filesystem::path(TRUCK_TEST_DIR) / "fixtures/promo/panel.json";

// A w x h picture of one colour, as PNG bytes.
inline std::string encodePng(uint32_t w, uint32_t h, uint8_t red = 200) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = red, px[i + 3] = 255;
  spng_ctx* enc = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(enc, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = w;
  ihdr.height = h;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(enc, &ihdr);
  EXPECT_EQ(spng_encode_image(enc, px.data(), px.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
  size_t size = 0;
  int err = 0;
  auto* buf = static_cast<char*>(spng_get_png_buffer(enc, &size, &err));
  std::string out(buf, size);
  std::free(buf);
  spng_ctx_free(enc);
  return out;
}

// Replaces every occurrence of from in the strings of a JSON document.
inline void replaceInStrings(Json& j, const std::string& from, const std::string& to) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    j = s;
  } else if (j.is_structured()) {
    for (auto& v : j) replaceInStrings(v, from, to);
  }
}

class PanelFixture : public ::testing::Test {
 protected:
  PanelFixture() : rt(makeGameRuntime()), http(HttpClient::of(*rt)) {
    // Each frame's poll finishes what is in flight: what the panel shows
    // then depends on frames, never on timing. Short time-outs all the same.
    http.settings().finishWithinPoll = true;
    http.settings().connectTimeoutMs = 1000;
    http.settings().totalTimeoutMs = 1000;
    rt->scenes().setBuildFiles({kSourceDir / "scenes/minimal/menu.json"});
  }

  // An icon file the promotion server serves at path.
  void icon(const std::string& path, const std::string& bytes) {
    server.setIcon(path, files.write("icons" + path, bytes));
  }
  // Starts the server with this catalogue ("{base}" is its address).
  void serve(const std::string& catalogue) {
    server.setCatalogue(catalogue);
    ASSERT_TRUE(server.start()) << server.error();
    GameSettings::of(*rt).promoServerBase = server.baseUrl();
  }

  // The panel scene with the panel of that type; the panel starts in the
  // first frame.
  void load(const std::string& type = "AppSystemX") {
    std::ifstream in(kPanelScene);
    Json scene = Json::parse(in);
    Json& panel = scene["nodes"][0]["components"][0];
    ASSERT_EQ(panel["type"], "AppSystemX");
    if (type != "AppSystemX") {
      panel["type"] = type;
      panel.erase("money");
      replaceInStrings(scene, "#AppSystemX", "#" + type);
    }
    rt->scenes().loadJsonNow(scene, kPanelScene);
  }

  MoreAppsPanel& panel() { return *rt->scene().find<MoreAppsPanel>(); }
  AppSystemX& panelX() { return *rt->scene().find<AppSystemX>(); }
  SceneNode& node(const std::string& path) {
    SceneNode* n = rt->scene().findNode(path);
    EXPECT_NE(n, nullptr) << path;
    return *n;
  }
  TextLabel& label(const std::string& path) { return *node(path).get<TextLabel>(); }
  SceneNode& content() { return node("/Canvas/View/Content"); }
  // The entries shown, in order.
  std::vector<SceneNode*> entries() {
    std::vector<SceneNode*> out;
    for (auto& c : content().children())
      if (c->activeSelf() && !c->destroyPending()) out.push_back(c.get());
    return out;
  }
  std::string entryName(size_t i) { return entries().at(i)->findChild("appname")->get<TextLabel>()->text; }
  const Image& entryIcon(size_t i) { return *entries().at(i)->findChild("icon")->get<Image>(); }
  void pressEntry(size_t i) { entries().at(i)->findChild("button")->get<Button>()->press(); }

  void frames(int n) { rt->frames(n, 0.02f); }
  // Runs frames until done() holds; false if it never did. With real
  // waits (finishWithinPoll off) each frame also sleeps a little.
  bool runUntil(const std::function<bool()>& done, int maxFrames = 100) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < giveUp; ++i) {
      if (done()) return true;
      rt->frame(0.02f);
      if (!http.settings().finishWithinPoll) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  // Every icon fetched and its entry added (or the catalogue failed).
  bool settled() {
    auto* p = rt->scene().find<MoreAppsPanel>();
    return p && p->started() && p->runningRoutines() == 0;
  }
  int logged(const std::string& line) { return rt->log().count(line); }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (auto& r : server.requests()) out.push_back(r.method + " " + r.path + (r.action.empty() ? "" : " " + r.action));
    return out;
  }

  std::unique_ptr<Runtime> rt;
  HttpClient& http;
  TempFiles files;
  PromoServer server;
};

}  // namespace truck::testing
