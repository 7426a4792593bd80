// Loads the build's scenes by index or name, synchronously or in the
// background, and reports the active scene. Every load replaces the active
// scene; nodes marked to survive loads move into the new one.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/describe.h"

namespace truck {

class Runtime;
class Scene;
class AssetCache;
class SceneLoadJob;

// A background load: progress rises from 0 to 0.9 over the frames in which
// the scene is prepared (0.45 once its tree is built, 0.9 once its links
// are resolved, one stage at the end of each frame); the frame after that
// ends with the new scene active and done() true. A load that fails is done
// with error() set and leaves the current scene in place. Await it with
// co_await WaitFor{op}.
class SceneLoadOperation {
 public:
  ~SceneLoadOperation();
  float progress() const { return progress_; }
  bool done() const { return done_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  int buildIndex() const { return index_; }

 private:
  friend class SceneManager;
  int index_ = -1;
  int stage_ = 0;
  float progress_ = 0.f;
  bool done_ = false;
  std::string error_;
  std::unique_ptr<SceneLoadJob> job_;
};

class SceneManager {
 public:
  struct BuildEntry {
    std::string name;            // the scene's own name
    std::filesystem::path file;  // its scene file
  };

  explicit SceneManager(Runtime& rt);
  ~SceneManager();

  // The build list, by index.
  void setBuildList(std::vector<BuildEntry> list);
  // The same from files alone: each name is read from its file ("name",
  // else the file's stem). Throws SceneLoadError for an unreadable file or
  // one malformed before its name; the rest of a file is checked when it
  // loads.
  void setBuildFiles(const std::vector<std::filesystem::path>& files);
  const std::vector<BuildEntry>& buildList() const { return build_; }
  // The first build index of a scene name, or -1.
  int buildIndexOf(std::string_view name) const;

  // The game's synchronous load, never in the middle of the caller's work:
  // asked for during a frame it happens at the end of that frame; between
  // frames (a button pressed by the front end or a test) before the next
  // frame starts, or at runDeferredLoads(). A load that cannot be made (no
  // such scene, a broken file) is logged and changes nothing.
  void loadScene(int index);
  void loadScene(const std::string& name);
  // Carries out the loads asked for between frames now. Call it only with
  // no game code on the stack (the front end after dispatching input, a
  // scenario after each step).
  void runDeferredLoads();
  bool hasDeferredLoads() const { return !deferred_.empty(); }
  // The background load; an operation that cannot start is done at once.
  std::shared_ptr<SceneLoadOperation> loadSceneAsync(int index);
  std::shared_ptr<SceneLoadOperation> loadSceneAsync(const std::string& name);

  // Loads now whatever the frame, throwing SceneLoadError for a broken
  // file (scenarios and tools). buildIndex -1: a scene outside the list.
  void loadNow(int index);
  void loadFileNow(const std::filesystem::path& file, int buildIndex = -1);
  void loadJsonNow(const Json& scene, const std::filesystem::path& file);

  // The active scene's name and build index (-1 outside the build list).
  const std::string& activeSceneName() const;
  int activeSceneIndex() const;

  // Templates and data assets loaded so far, shared by every scene.
  AssetCache& assets() { return *assets_; }
  // Failures of loads the game asked for, oldest first; taking clears them.
  std::vector<std::string> takeErrors();
  bool hasErrors() const { return !errors_.empty(); }
  // Background loads still preparing.
  size_t pendingLoads() const { return pending_.size(); }

 private:
  class Pump;
  void installPump();
  void loadLogged(int index);
  void activate(std::unique_ptr<Scene> scene, int index);
  void failLoad(const std::string& what);
  // Moves every background load one stage on, at the end of each frame.
  void scheduleAdvance();
  void advance();

  Runtime& runtime_;
  std::unique_ptr<AssetCache> assets_;
  std::vector<BuildEntry> build_;
  std::vector<std::shared_ptr<SceneLoadOperation>> pending_;
  std::vector<std::string> errors_;
  std::vector<int> deferred_;  // synchronous loads asked for between frames
  bool pumpInstalled_ = false;
  bool advanceScheduled_ = false;
};

}  // namespace truck
