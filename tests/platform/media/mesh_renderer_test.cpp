// Renderers and their materials: shared assets, each renderer's own
// instance, colour properties by name, and how scene files write them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/media/mesh_renderer.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene_loader.h"

namespace truck {
namespace {

namespace fs = std::filesystem;

const Color kGreen{0, 1, 0, 1}, kRed{1, 0, 0, 1};

struct Renderers : ::testing::Test {
  // rt is declared before the scene because the scene is built with it and must be destroyed
  // first.
  Runtime rt;
  Scene scene{rt, "Renderers"};
  std::shared_ptr<Material> paint = std::make_shared<Material>();
  // Each renderer made here points at the one paint material. "paint.json" is only the asset's
  // path; no such file is read.
  MeshRenderer& renderer(const char* name) {
    auto& r = scene.createNode(name).add<MeshRenderer>();
    r.sharedMaterial = {"paint.json", paint};
    return r;
  }
};

TEST_F(Renderers, ARenderersOwnMaterialLeavesTheOthersAlone) {
  auto& a = renderer("A");
  auto& b = renderer("B");
  // The first material() call gives the renderer its own copy, and the colour goes into that.
  // drawnMaterial() only looks, so b goes on drawing paint, whose emission is still the default
  // black.
  a.material().setColor("_EmissionColor", kGreen);
  EXPECT_TRUE(a.hasOwnMaterial());
  EXPECT_EQ(a.drawnMaterial()->emission, kGreen);
  EXPECT_EQ(b.drawnMaterial()->emission, Color(0, 0, 0, 1));
  EXPECT_EQ(paint->emission, Color(0, 0, 0, 1));
  // The instance began as a copy of the shared one.
  EXPECT_EQ(a.drawnMaterial()->color, paint->color);
}

TEST_F(Renderers, ChangingTheSharedMaterialShowsWhereverItIsDrawn) {
  auto& a = renderer("A");
  auto& b = renderer("B");
  // Called only to make a's copy before paint turns red.
  a.material();
  paint->setColor("_Color", kRed);
  EXPECT_EQ(b.drawnMaterial()->color, kRed);
  EXPECT_NE(a.drawnMaterial()->color, kRed);  // its own copy was taken earlier
  // Setting a shared material drops the renderer's own copy, so a draws paint again, red included.
  a.setSharedMaterial({"", paint});
  EXPECT_FALSE(a.hasOwnMaterial());
  EXPECT_EQ(a.drawnMaterial()->color, kRed);
}

TEST_F(Renderers, ARendererWithoutMaterialIsDrawnPlainAndCanStillTakeItsOwn) {
  auto& r = scene.createNode("Plain").add<MeshRenderer>();
  // Null stands for no material at all. material() still works then and gives the renderer one to
  // change.
  EXPECT_EQ(r.drawnMaterial(), nullptr);
  r.material().color = kGreen;
  EXPECT_EQ(r.drawnMaterial()->color, kGreen);
}

TEST_F(Renderers, CopiesGetTheirOwnInstance) {
  auto& a = renderer("A");
  a.material().color = kGreen;
  scene.begin();
  // The copy takes over the look of the original's own material but not the object itself: turning
  // the copy red leaves the original green. The shared material is the same object for both.
  SceneNode& copy = scene.instantiate(a.node());
  auto* c = copy.get<MeshRenderer>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->drawnMaterial()->color, kGreen);
  c->material().color = kRed;
  EXPECT_EQ(a.drawnMaterial()->color, kGreen);
  EXPECT_EQ(c->sharedMaterial.data, paint);
}

TEST(MaterialProperties, AreReadAndWrittenByName) {
  Material m;
  // These two names reach the color and emission fields; another name, such as _RimColor, is kept
  // as a property of its own.
  m.setColor("_Color", kRed);
  m.setColor("_EmissionColor", kGreen);
  m.setColor("_RimColor", Color(0.5f));
  EXPECT_EQ(m.color, kRed);
  EXPECT_EQ(m.emission, kGreen);
  EXPECT_EQ(m.getColor("_RimColor"), Color(0.5f));
  EXPECT_TRUE(m.hasProperty("_RimColor"));
  EXPECT_FALSE(m.hasProperty("_Glow"));
  // Reading an unknown name gives Color(0.f) and no error, so hasProperty() is the way to tell it
  // from a real value.
  EXPECT_EQ(m.getColor("_Glow"), Color(0.f));
  auto props = m.properties();
  // The two built-in colours come first, then the added one. The failed lookup of _Glow added
  // nothing.
  ASSERT_EQ(props.size(), 3u);
  EXPECT_EQ(props[0].first, "_Color");
  EXPECT_EQ(props[1].first, "_EmissionColor");
}

struct RendererFiles : ::testing::Test {
  // The process id keeps test programs that run at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("truck_renderer_" + std::to_string(::getpid()));
  Runtime rt;
  // Built with rt, so it must stay declared after it.
  AssetCache cache{rt};
  RendererFiles() {
    fs::create_directories(dir);
    std::ofstream(dir / "blue.json") << R"({"color": [0, 0, 1, 1], "emission": [0, 0, 0.5, 1]})";
  }
  ~RendererFiles() override { fs::remove_all(dir); }
  // Wraps one renderer's JSON in a scene with the single node /Thing. The path passed along tells
  // the loader which folder "blue.json" is relative to; scene.json itself is never written.
  std::unique_ptr<Scene> load(const Json& renderer) {
    Json scene = {{"name", "S"}, {"nodes", Json::array({{{"name", "Thing"}, {"components", Json::array({renderer})}}})}};
    return loadSceneJson(rt, cache, scene, dir / "scene.json");
  }
};

TEST_F(RendererFiles, MaterialsComeFromAssetFilesOrInline) {
  auto a = load({{"type", "MeshRenderer"}, {"shape", "cylinder"}, {"material", "blue.json"}});
  auto b = load({{"type", "MeshRenderer"}, {"shape", "cylinder"}, {"material", "blue.json"}});
  auto* ra = a->findNode("/Thing")->get<MeshRenderer>();
  auto* rb = b->findNode("/Thing")->get<MeshRenderer>();
  EXPECT_EQ(ra->shape, MeshShape::Cylinder);
  EXPECT_EQ(ra->drawnMaterial()->color, Color(0, 0, 1, 1));
  // Two scenes loaded through one cache hold the same Material object.
  EXPECT_EQ(ra->sharedMaterial.data, rb->sharedMaterial.data);  // loaded once, shared
  // A material that came from a file is written back as its path, an inline one as an object with
  // its values.
  EXPECT_EQ(*writeField(*ra, "material"), Json("blue.json"));

  // Three colour numbers are enough: alpha becomes 1, and all four are written back.
  auto c = load({{"type", "MeshRenderer"}, {"shape", "plane"}, {"material", {{"color", {1, 0, 0}}}}});
  auto* rc = c->findNode("/Thing")->get<MeshRenderer>();
  EXPECT_EQ(rc->drawnMaterial()->color, kRed);
  EXPECT_EQ((*writeField(*rc, "material"))["color"], Json({1.0, 0.0, 0.0, 1.0}));
  EXPECT_EQ(*writeField(*rc, "shape"), Json("plane"));
}

TEST_F(RendererFiles, WrongValuesAreRefusedNamingTheField) {
  struct Case {
    const char* what;
    Json renderer;
    // Text the error must contain: the field's name, or the file's when that is missing.
    const char* mentions;
  };
  const Case cases[] = {
      {"unknown shape", {{"type", "MeshRenderer"}, {"shape", "cone"}}, "shape"},
      {"unknown material key", {{"type", "MeshRenderer"}, {"material", {{"colour", {1, 0, 0}}}}}, "material"},
      {"material of the wrong kind", {{"type", "MeshRenderer"}, {"material", 3}}, "material"},
      {"missing material file", {{"type", "MeshRenderer"}, {"material", "nowhere.json"}}, "nowhere.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      load(c.renderer);
      // Reached only when load() did not throw. The failure is recorded without an exception, so
      // the catch below does not see it.
      ADD_FAILURE() << "loaded";
    } catch (const SceneLoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
      // The message must also say which node is at fault, by its path.
      EXPECT_NE(std::string(e.what()).find("/Thing"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace truck
