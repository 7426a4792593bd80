// The documents in docs/ cannot drift from the game: every example file they
// mark loads (scenes) or passes (scenarios), and the built-in components'
// listing is the runtime's own.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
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

// The fenced block after each "<!-- file: NAME -->" line, by name.
std::vector<std::pair<std::string, std::string>> exampleFiles(const std::string& doc) {
  std::vector<std::pair<std::string, std::string>> out;
  static const std::regex marked(R"(<!-- file: (\S+) -->\n[ \t]*```[a-z]*\n([\s\S]*?)[ \t]*```)");
  for (std::sregex_iterator it(doc.begin(), doc.end(), marked), end; it != end; ++it)
    out.emplace_back((*it)[1].str(), (*it)[2].str());
  // A marker its block does not follow would go unchecked.
  size_t markers = 0;
  for (size_t at = doc.find("<!-- file:"); at != std::string::npos; at = doc.find("<!-- file:", at + 1)) ++markers;
  EXPECT_EQ(out.size(), markers) << "a \"<!-- file: NAME -->\" line is not followed by a fenced block";
  return out;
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
  std::smatch m;
  ASSERT_TRUE(std::regex_search(doc, m, std::regex("```components\n([\\s\\S]*?)```")));
  Runtime rt;
  EXPECT_EQ(m[1].str(), listComponentTypes(rt.types())) << "update the listing in docs/scene-files.md";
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
