// Scene files: builds a scene, a node template or a data asset from its JSON
// file. Nodes and components are made first and every field is read after
// the whole tree exists, so links may point forward. A file that is wrong in
// any way is refused with one SceneLoadError naming the file, the node path
// and the field; nothing of it reaches the running game.
#pragma once
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/scene/describe.h"
#include "platform/scene/scene.h"

namespace truck {

class Runtime;
class FileLoad;

class SceneLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Limits on what a scene file may ask for, generous for any real scene.
inline constexpr int kMaxNodeDepth = 256;             // levels of nodes, template copies included
inline constexpr size_t kMaxSceneNodes = 1'000'000;   // nodes one load makes, template copies included
inline constexpr float kMinFixedStep = 1e-4f;         // seconds
inline constexpr float kMaxFixedStep = 1.f;
// A step or frame time in seconds as messages show it ("0.0001").
std::string fmtSeconds(double s);

// Node templates and data assets by file, each loaded once and shared for
// the runtime's life. Template roots belong to no scene.
class AssetCache {
 public:
  explicit AssetCache(Runtime& rt);
  ~AssetCache();

  // The root node of a template file.
  SceneNode& templateNode(const std::filesystem::path& file);
  // A data asset (a JSON {"type": ...} file or a material), a picture or a
  // sound; throws SceneLoadError.
  std::shared_ptr<Describable> asset(const std::filesystem::path& file);

  size_t templateCount() const { return templates_.size(); }
  // Every template root loaded so far, in no particular order.
  template <class F>
  void forEachTemplate(F&& f) const {
    for (auto& entry : templates_) f(static_cast<const SceneNode&>(*entry.second));
  }
  size_t assetCount() const { return assets_.size(); }

  // The key a file is cached under: its absolute, normalised path.
  static std::string keyOf(const std::filesystem::path& file);

 private:
  friend class SceneLoadJob;
  friend class FileLoad;
  Runtime& runtime_;
  std::unordered_map<std::string, std::unique_ptr<SceneNode>> templates_;
  std::unordered_map<std::string, std::shared_ptr<Describable>> assets_;
  // Files being loaded now, with their root once built: a file met again
  // before it is done is a cycle, except for links to its finished tree.
  std::unordered_map<std::string, SceneNode*> loading_;
  std::unique_ptr<Scene> scratch_;  // copies templates into templates
  size_t nodesMade_ = 0;             // by the load under way, against kMaxSceneNodes
  bool sceneLoading_ = false;        // a scene file's tree is being built
};

// One scene file on its way into the game, in two steps that an
// asynchronous load spreads over frames.
class SceneLoadJob {
 public:
  // A scene file on disk.
  SceneLoadJob(Runtime& rt, AssetCache& cache, std::filesystem::path file);
  // A scene already parsed; file names it in messages and relative paths
  // start from its folder (a scenario's inline scene).
  SceneLoadJob(Runtime& rt, AssetCache& cache, Json scene, std::filesystem::path file);
  ~SceneLoadJob();

  // Reads the file and makes the nodes and components.
  void buildTree();
  // Reads every component field; links resolve now. Links the file's own
  // tree cannot satisfy may name nodes that survive from the running scene.
  void resolveFields();
  // The finished scene, not yet begun.
  std::unique_ptr<Scene> take();

  bool treeBuilt() const { return built_; }
  bool fieldsResolved() const { return resolved_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool built_ = false, resolved_ = false;
};

// Both steps at once.
std::unique_ptr<Scene> loadSceneFile(Runtime& rt, AssetCache& cache, const std::filesystem::path& file);
std::unique_ptr<Scene> loadSceneJson(Runtime& rt, AssetCache& cache, const Json& scene,
                                     const std::filesystem::path& file);

// Reads and parses a JSON file; throws SceneLoadError naming it.
Json readJsonFile(const std::filesystem::path& file);

}  // namespace truck
