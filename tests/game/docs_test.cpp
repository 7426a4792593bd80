// The documents in docs/ cannot drift from the game: every example file they
// mark loads (scenes) or passes (scenarios), and the built-in components'
// listing is the runtime's own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/component_listing.h"
#include "game/registry.h"
#include "platform/scenario/scenario.h"
#include "platform/scene/scene_loader.h"
#include "platform/temp_files.h"

namespace truck {
namespace {

namespace fs = std::filesystem;

const fs::path kDocs = fs::path(TRUCK_SOURCE_DIR) / "docs";

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fenced block that follows each "<!-- file: NAME -->" line, by name.
// Read by hand: std::regex recurses per character and long blocks would
// overflow the stack.
std::vector<std::pair<std::string, std::string>> exampleFiles(const std::string& doc) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::string marker = "<!-- file: ";
  for (size_t at = doc.find(marker); at != std::string::npos; at = doc.find(marker, at + 1)) {
    size_t nameEnd = doc.find(" -->\n", at);
    size_t open = doc.find("```", nameEnd);
    size_t body = doc.find('\n', open);
    size_t close = doc.find("```", body);
    // Only indentation may stand between the marker and its block.
    bool fenced = nameEnd != std::string::npos && open != std::string::npos && close != std::string::npos &&
                  doc.find_first_not_of(" \t", nameEnd + 5) == open;
    EXPECT_TRUE(fenced) << "a \"" << marker << "NAME -->\" line is not followed by a fenced block";
    if (!fenced) continue;
    out.emplace_back(doc.substr(at + marker.size(), nameEnd - at - marker.size()),
                     doc.substr(body + 1, close - body - 1));
  }
  return out;
}

// The text of the first block fenced as ```kind.
std::string fencedBlock(const std::string& doc, const std::string& kind) {
  size_t open = doc.find("```" + kind + "\n");
  if (open == std::string::npos) return "";
  size_t body = open + kind.size() + 4;
  return doc.substr(body, doc.find("```", body) - body);
}

TEST(Docs, EveryMarkedExampleLoadsAndEveryExampleScenarioPasses) {
  int scenes = 0, scenarios = 0;
  for (const auto& entry : fs::directory_iterator(kDocs)) {
    if (entry.path().extension() != ".md") continue;
    SCOPED_TRACE(entry.path().filename().string());
    testing::TempFiles files;
    auto examples = exampleFiles(readText(entry.path()));
    for (auto& [name, text] : examples) files.write(name, text);
    for (auto& [name, text] : examples) {
      SCOPED_TRACE(name);
      fs::path file = files.path(name);
      if (name.ends_with(".scenario.json")) {
        ScenarioOptions o;
        o.makeRuntime = [](Runtime::Options ro) { return makeGameRuntime(std::move(ro)); };
        ScenarioResult r = runScenarioFile(file, o);
        EXPECT_TRUE(r.passed) << (r.messages.empty() ? "" : r.messages[0]);
        ++scenarios;
      } else if (Json::parse(text).contains("nodes")) {
        auto rt = makeGameRuntime();
        EXPECT_NO_THROW(rt->scenes().loadFileNow(file)) << name;
        rt->frames(3, 0.02f);
        ++scenes;
      }
    }
  }
  EXPECT_GT(scenes, 0);
  EXPECT_GT(scenarios, 0);
}

TEST(Docs, TheBuiltInComponentsAreListedAsTheRuntimeHasThem) {
  std::string doc = readText(kDocs / "scene-files.md");
  Runtime rt;
  EXPECT_EQ(fencedBlock(doc, "components"), listComponentTypes(rt.types()))
      << "update the listing in docs/scene-files.md";
  // Every field of every built-in type is explained.
  for (const std::string& type : rt.types().names()) {
    auto sample = rt.types().find(type)->create();
    for (auto& member : listMembers(*sample)) {
      if (member.what == DescribedMember::Field) {
        EXPECT_NE(doc.find("`" + member.name + "`"), std::string::npos) << type << "." << member.name;
      }
    }
  }
}

}  // namespace
}  // namespace truck
