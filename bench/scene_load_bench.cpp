// Loading a scene file of 1,000 nodes beside parsing the same file with
// nlohmann-json alone; the loader should stay within four times the parse.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/scene/runtime.h"
#include "platform/scene/scene_loader.h"

namespace truck {
namespace {

namespace fs = std::filesystem;

// 50 panels of 19 children (1,000 nodes in all): labels, images and
// buttons whose events and links point across the tree, forwards too.
fs::path writeSceneFile() {
  Json nodes = Json::array();
  for (int p = 0; p < 50; ++p) {
    Json kids = Json::array();
    for (int c = 0; c < 19; ++c) {
      // The target is the same item in the next panel, so Panel0/Item1 points to /Panel1/Item1,
      // which is not yet created when the file is read in order. The modulo sends Panel49 back to
      // Panel0, the one backward case.
      std::string other = "/Panel" + std::to_string((p + 1) % 50) + "/Item" + std::to_string(c);
      Json comps = Json::array();
      comps.push_back({{"type", "RectTransform"}, {"size", {120, 40}}, {"pivot", {0.5, 0.5}}});
      // Over 19 children this gives 7 labels, 6 images with buttons and 6 sliders per panel.
      if (c % 3 == 0) {
        comps.push_back({{"type", "TextLabel"}, {"text", "Item " + std::to_string(c)}, {"fontSize", 18},
                         {"color", {1, 1, 1, 1}}});
      } else if (c % 3 == 1) {
        comps.push_back({{"type", "Image"}, {"color", {0.2, 0.4, 0.8, 1}}});
        // The extra braces make onClick a list holding one call object.
        comps.push_back({{"type", "Button"}, {"onClick", {{{"target", other}, {"call", "SetActive"}, {"arg", true}}}}});
      } else {
        comps.push_back({{"type", "Slider"}, {"value", 0.5}, {"minValue", 0}, {"maxValue", 1}});
      }
      kids.push_back({{"name", "Item" + std::to_string(c)},
                      {"position", {c * 10.0, p * 5.0, 0}},
                      {"rotation", {0, 0, c * 3.0}},
                      {"components", comps}});
    }
    nodes.push_back({{"name", "Panel" + std::to_string(p)},
                     {"tag", "UI"},
                     {"position", {640, 360, 0}},
                     {"components", {{{"type", "RectTransform"}, {"size", {1280, 720}}}}},
                     {"children", kids}});
  }
  Json scene = {{"name", "Bench"}, {"settings", {{"fixedStep", 0.02}, {"screen", {1280, 720}}}}, {"nodes", nodes}};
  // The process id in the name keeps benchmark runs at the same time from overwriting each other's
  // file.
  fs::path file = fs::temp_directory_path() / ("truck-scene-bench-" + std::to_string(::getpid()) + ".json");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // path is returned.
  std::ofstream(file) << scene.dump(1);
  return file;
}

// The static writes the file on the first call only, so both benchmarks read the same one.
const fs::path& sceneFile() {
  static fs::path f = writeSceneFile();
  return f;
}

void BM_ParseOnly(benchmark::State& state) {
  const fs::path& file = sceneFile();
  for (auto _ : state) {
    // Reading the file is part of the timed loop, not just the parse.
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json doc = Json::parse(text);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_LoadScene(benchmark::State& state) {
  const fs::path& file = sceneFile();
  Runtime rt;
  size_t nodes = 0;
  for (auto _ : state) {
    auto scene = loadSceneFile(rt, rt.scenes().assets(), file);
    // Counts top-level nodes only, so 50 panels are expected here and not 1,000.
    nodes = scene->roots().size();
    benchmark::DoNotOptimize(scene);
  }
  state.counters["topNodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace truck

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // When a filter skipped both benchmarks, this call to sceneFile() writes the file first and then
  // removes it. With an error_code, a failed removal does not throw.
  std::filesystem::remove(truck::sceneFile(), ec);
  return 0;
}
