// The game in a real window (on a virtual X display): recorded input goes
// from the menu into the driving scene and drives forward; the picture is
// looked at where the scene says things are. Frame counts are generous and
// the frame time fixed, so nothing here depends on how fast the machine is.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "frontend/overlays.h"
#include "frontend/scene_renderer.h"
#include "frontend/ui_interaction.h"
#include "frontend/windowed_game.h"
#include "game/registry.h"
#include "platform/services/ad_service.h"
#include "platform/view/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_content.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_label.h"
#include "platform/ui/toggle.h"
#include "platform/physics/vehicle_rig.h"
#include "platform/view/quality_settings.h"
#include "platform/store/pref_store.h"
#include "platform/temp_files.h"
#include "reliability/fault_vfs.h"

namespace truck {
namespace {

namespace fs = std::filesystem;
const fs::path kFixtures = fs::path(TRUCK_TEST_DIR) / "fixtures" / "frontend";
constexpr float kDt = 1.f / 60.f;

struct Window : ::testing::Test {
  std::unique_ptr<Runtime> rt = makeGameRuntime();
  std::unique_ptr<WindowedGame> game;

  void SetUp() override {
    rt->scenes().setBuildFiles({kFixtures / "menu.json", kFixtures / "drive.json"});
    rt->scenes().loadNow(0);
    try {
      game = std::make_unique<WindowedGame>(*rt, WindowOptions{});
    } catch (const FrontendError& e) {
      GTEST_SKIP() << "no window can be opened here: " << e.what();
    }
  }
  void TearDown() override {
    game.reset();
    rt.reset();
  }
  // Runs until the given frame; the last one is kept as a picture.
  void runTo(uint64_t frame, bool capture = false) {
    while (game->frame() < frame) {
      if (capture && game->frame() + 1 == frame) game->captureNextFrame();
      ASSERT_TRUE(game->step(kDt)) << "the game ended at frame " << game->frame();
    }
  }
  SceneNode* node(const char* path) { return rt->scene().findNode(path); }
  Vec2 windowPoint(Vec2 screen) const { return game->mapping().toWindow(screen); }
};

// The colour of a picture's pixel, 0..255.
glm::ivec3 rgbAt(const Pixels& p, int x, int y) {
  const uint8_t* c = p.at(x, y);
  return {c[0], c[1], c[2]};
}
int distance(glm::ivec3 a, glm::ivec3 b) {
  glm::ivec3 d = glm::abs(a - b);
  return std::max(d.x, std::max(d.y, d.z));
}
glm::ivec3 bytes(Color c) {
  return {static_cast<int>(std::lround(c.x * 255)), static_cast<int>(std::lround(c.y * 255)),
          static_cast<int>(std::lround(c.z * 255))};
}

// Pixels of a label's colour that the interface painted (they differ from
// the 3D views under it), inside a window rectangle and in a band around it.
struct TextPixels {
  int inside = 0, around = 0;
};
TextPixels textPixels(const Pixels& frame, const Pixels& scene, Vec2 tl, Vec2 br, Color color) {
  TextPixels out;
  const glm::ivec3 want = bytes(color);
  const int band = 40;
  for (int y = std::max(0, static_cast<int>(tl.y) - band); y < std::min(frame.height, static_cast<int>(br.y) + band); ++y)
    for (int x = std::max(0, static_cast<int>(tl.x) - band); x < std::min(frame.width, static_cast<int>(br.x) + band); ++x) {
      glm::ivec3 c = rgbAt(frame, x, y);
      if (distance(c, want) > 24 || distance(c, rgbAt(scene, x, y)) < 40) continue;
      bool in = x >= tl.x && x < br.x && y >= tl.y && y < br.y;
      ++(in ? out.inside : out.around);
    }
  return out;
}

TEST_F(Window, RecordedInputGoesFromTheMenuIntoTheDrivingSceneAndDrivesForward) {
  game->replay(InputScript::load(kFixtures / "drive_forward.input.json"));
  // The click at frame 20 starts a background load behind the loading panel.
  bool sawProgressBar = false;
  Vec3 start{0.f};
  uint64_t arrived = 0;
  while (game->frame() < 400) {
    if (game->frame() + 1 == 400) game->captureNextFrame();
    ASSERT_TRUE(game->step(kDt));
    for (const UiItem& it : game->interface().items)
      if (it.slider && it.node->name() == "Bar") sawProgressBar = true;
    if (!arrived && rt->scenes().activeSceneName() == "FrontDrive") {
      arrived = game->frame();
      start = node("/Truck")->transform().position();
    }
  }
  EXPECT_TRUE(sawProgressBar) << "the loading panel's bar was never drawn";
  ASSERT_GT(arrived, 20u);
  ASSERT_LT(arrived, 90u) << "the driving scene came too late for the throttle";
  EXPECT_TRUE(game->replayFinished() || game->replaying());

  // W was held from frame 90: the truck went forward, along its +z.
  Vec3 end = node("/Truck")->transform().position();
  EXPECT_GT(end.z - start.z, 15.f) << "from " << start.z << " to " << end.z;
  EXPECT_LT(std::fabs(end.x - start.x), 3.f);
  EXPECT_GT(node("/Truck")->get<VehicleRig>()->speed(), 10.f);

  const Pixels& frame = game->capturedFrame();
  const Pixels& scene = game->capturedScene();
  ASSERT_EQ(frame.width, 1280);
  ASSERT_EQ(frame.height, 720);
  ASSERT_EQ(scene.width, frame.width);

  // Not blank: many colours, and light and dark both.
  std::set<uint32_t> colours;
  int darkest = 255, lightest = 0;
  for (int y = 0; y < frame.height; y += 4)
    for (int x = 0; x < frame.width; x += 4) {
      glm::ivec3 c = rgbAt(frame, x, y);
      colours.insert(static_cast<uint32_t>(c.x << 16 | c.y << 8 | c.z));
      int lum = (c.x + c.y + c.z) / 3;
      darkest = std::min(darkest, lum);
      lightest = std::max(lightest, lum);
    }
  EXPECT_GT(colours.size(), 200u);
  EXPECT_LT(darkest, 60);
  EXPECT_GT(lightest, 180);

  // The HUD's texts are drawn in their labels' rectangles, not beside them.
  int labels = 0;
  for (const UiItem& it : game->interface().items) {
    if (!it.label || it.label->text.empty() || it.node->parent() != node("/Canvas")) continue;
    SCOPED_TRACE(it.node->path());
    ++labels;
    Vec2 tl, br;
    game->mapping().rectToWindow(it.area.lo, it.area.size, tl, br);
    TextPixels t = textPixels(frame, scene, tl, br, it.label->color);
    EXPECT_GT(t.inside, 4 * static_cast<int>(it.label->text.size())) << it.label->text;
    EXPECT_LT(t.around, t.inside / 10 + 1) << it.label->text;
  }
  EXPECT_EQ(labels, 3);  // fuel, money, the hint

  // The minimap camera's view fills its frame: a top-down road between grass.
  Vec2 tl, br;
  game->mapping().rectToWindow(uiRectOf(*node("/Canvas/MiniMap")->get<RectTransform>()).lo, {260, 260}, tl, br);
  int changed = 0, grass = 0, road = 0, total = 0;
  for (int y = static_cast<int>(tl.y) + 2; y < static_cast<int>(br.y) - 2; y += 2)
    for (int x = static_cast<int>(tl.x) + 2; x < static_cast<int>(br.x) - 2; x += 2) {
      glm::ivec3 c = rgbAt(frame, x, y);
      ++total;
      changed += distance(c, rgbAt(scene, x, y)) > 20;
      grass += c.y > c.x + 20 && c.y > c.z + 20;
      road += distance(c, glm::ivec3(c.x)) < 12 && c.x < 110;
    }
  EXPECT_GT(changed, total / 3);
  EXPECT_GT(grass, total / 10);
  EXPECT_GT(road, total / 20);

  // The number plate's 3D text: dark letters on the yellow plate behind the truck.
  Camera* cam = Camera::main(rt->scene());
  ASSERT_TRUE(cam);
  Vec3 plate = cam->worldToScreenPoint(node("/Truck/PlateText")->transform().position());
  ASSERT_GT(plate.z, 0.f);
  Vec2 p = windowPoint({plate.x, plate.y});
  int yellow = 0, ink = 0;
  for (int y = static_cast<int>(p.y) - 6; y <= static_cast<int>(p.y) + 6; ++y)
    for (int x = static_cast<int>(p.x) - 30; x <= static_cast<int>(p.x) + 30; ++x) {
      glm::ivec3 c = rgbAt(scene, x, y);
      yellow += c.x > 150 && c.y > 120 && c.z < 90;
      ink += c.x < 50 && c.y < 50 && c.z < 50;
    }
  EXPECT_GT(yellow, 20);
  EXPECT_GT(ink, 10);
}

TEST_F(Window, TheMenusWidgetsAnswerRecordedClicksDragsWheelAndTyping) {
  runTo(5);
  auto centre = [&](const char* path) { return uiRectOf(*node(path)->get<RectTransform>()).centre(); };
  auto at = [](Vec2 p) { return Json::array({p.x, p.y}); };
  Vec2 volume = centre("/Canvas/Volume");
  Vec2 list = centre("/Canvas/List");
  Json events = Json::array({
      {{"frame", 5}, {"click", "/Canvas/Sound"}},
      {{"frame", 10}, {"drag", {{"from", at(volume)}, {"to", at(volume + Vec2(130, 0))}, {"frames", 6}}}},
      {{"frame", 30}, {"click", "/Canvas/Plate"}},
      {{"frame", 33}, {"key", "backspace"}},
      {{"frame", 35}, {"key", "backspace"}},
      {{"frame", 37}, {"text", "99"}},
      {{"frame", 39}, {"key", "return"}},
      {{"frame", 45}, {"scroll", -1}, {"position", at(list)}},
      {{"frame", 60}, {"click", "/Canvas/List/Content/Entry4"}},
  });
  InputScript script = InputScript::parse({{"events", events}}, "widgets");
  game->replay(script);
  game->startRecording();
  runTo(80);

  EXPECT_FALSE(node("/Canvas/Sound")->get<Toggle>()->isOn);
  EXPECT_FALSE(node("/Sounds/Music")->activeSelf());
  EXPECT_FLOAT_EQ(node("/Canvas/Volume")->get<Slider>()->value, 1.f);
  EXPECT_EQ(node("/Canvas/PlateShown")->get<TextLabel>()->text, "34 TR 99");
  EXPECT_FLOAT_EQ(node("/Canvas/List/Content")->get<ScrollContent>()->scrollOffset().y, 40.f);
  EXPECT_EQ(node("/Canvas/Picked")->get<TextLabel>()->text, "PICKED 5");

  // What was played is what a recording keeps.
  auto file = fs::temp_directory_path() / "truck_window_recording.json";
  game->saveRecording(file.string());
  InputScript back = InputScript::load(file);
  fs::remove(file);
  ASSERT_EQ(back.events.size(), script.events.size());
  for (size_t i = 0; i < script.events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.events[i].frame, script.events[i].frame);  // both counted from their start
    EXPECT_EQ(back.events[i].event.kind, script.events[i].event.kind);
    EXPECT_EQ(back.events[i].event.key, script.events[i].event.key);
  }

  // The quit button ends the game.
  game->replay(InputScript::parse({{"events", {{{"frame", 0}, {"click", "/Canvas/Quit"}}}}}, "quit"));
  bool running = true;
  for (int i = 0; i < 5 && running; ++i) running = game->step(kDt);
  EXPECT_FALSE(running);
}

TEST_F(Window, AnAdvertOverlayIsDrawnOnTopAndItsButtonClosesIt) {
  AdService& ads = AdService::of(*rt);
  ads.initialize();
  runTo(3);
  int closed = 0;
  ads.showInterstitial([&](std::string) { ++closed; });
  runTo(6, true);
  OverlayView o = OverlayView::of(*rt, {1280, 720});
  ASSERT_TRUE(o.open);
  // The panel's own colour at its top, over whatever the menu showed.
  Vec2 p = windowPoint({640, o.panel.lo.y + o.panel.size.y - 8});
  EXPECT_LT(distance(rgbAt(game->capturedFrame(), static_cast<int>(p.x), static_cast<int>(p.y)), {33, 38, 51}), 6);
  Vec2 c = o.choices[0].area.centre();
  game->replay(InputScript::parse({{"events", {{{"frame", 0}, {"click", {c.x, c.y}}}}}}, "close"));
  runTo(10);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(OverlayView::of(*rt, {1280, 720}).open);
  EXPECT_EQ(rt->scenes().activeSceneName(), "FrontMenu");  // the click went no further
}

// A store that cannot save is told across the top of the window until a
// save lands again; the game runs on under it.
TEST_F(Window, AStoreThatCannotSaveIsToldInARedBandAcrossTheTop) {
  testing::TempFiles dir;
  testing::FaultVfs vfs;
  rt->setStore(PrefStore::openFile(dir.path("progress.db")));
  runTo(3);
  auto bandColour = [&] {
    Vec2 p = windowPoint({4, 716});
    return rgbAt(game->capturedFrame(), static_cast<int>(p.x), static_cast<int>(p.y));
  };
  auto red = [](glm::ivec3 c) { return c.x > 110 && c.y < 60 && c.z < 60; };
  vfs.failWith = SQLITE_FULL;
  rt->store().setInt("coins", 5);
  runTo(6, true);
  EXPECT_NE(OverlayView::of(*rt, {1280, 720}).notice.find("Progress cannot be saved"), std::string::npos);
  EXPECT_TRUE(red(bandColour()));
  vfs.failWith = 0;
  runTo(9, true);
  EXPECT_TRUE(OverlayView::of(*rt, {1280, 720}).notice.empty());
  EXPECT_FALSE(red(bandColour()));
  EXPECT_EQ(PrefStore::openForReading(dir.path("progress.db"))->getInt("coins"), 5);
  rt->setStore(PrefStore::inMemory());  // closed while its file system is still there
}

TEST_F(Window, EachQualityLevelDrawsTheDrivingSceneItsOwnWay) {
  rt->scenes().loadNow(1);
  QualitySettings& quality = QualitySettings::of(*rt);
  std::vector<Pixels> pictures;
  for (int level = 0; level < quality.levelCount(); ++level) {
    SCOPED_TRACE(quality.name(level));
    quality.setLevel(level);
    runTo(game->frame() + 3, true);
    const SceneRenderer::Stats& st = game->renderer().stats();
    const RenderQuality want = quality.render(level);
    EXPECT_EQ(st.resolution.x, std::round(1280.f * want.renderScale));
    EXPECT_EQ(st.shadowCasters > 0, want.shadowMapSize > 0);
    pictures.push_back(game->capturedScene());
    ASSERT_EQ(pictures.back().width, 1280);
  }
  for (size_t a = 0; a < pictures.size(); ++a)
    for (size_t b = a + 1; b < pictures.size(); ++b)
      EXPECT_NE(pictures[a].rgba, pictures[b].rgba) << quality.name(static_cast<int>(a)) << " and "
                                                    << quality.name(static_cast<int>(b)) << " draw the same picture";
}

TEST_F(Window, AnEventAimedAtANodeThatIsNotThereStopsTheReplayNamingIt) {
  game->replay(InputScript::parse({{"events", {{{"frame", 2}, {"click", "/Canvas/Nothing"}}}}}, "missing"));
  try {
    runTo(5);
    ADD_FAILURE() << "the replay went on";
  } catch (const FrontendError& e) {
    EXPECT_STREQ(e.what(), "input file: frame 2: no node /Canvas/Nothing in scene \"FrontMenu\"");
  }
}

}  // namespace
}  // namespace truck
