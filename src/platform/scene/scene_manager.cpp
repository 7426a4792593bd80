#include "platform/scene/scene_manager.h"

#include "platform/core/json_file.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene_loader.h"

namespace truck {

// Background loads move on one stage at the end of every frame, after its
// scripts have run, like a synchronous load asked for during a frame.
class SceneManager::Pump : public Service {
 public:
  explicit Pump(SceneManager& m) : manager_(m) {}
  void poll() override {
    manager_.runDeferredLoads();
    manager_.scheduleAdvance();
  }

 private:
  SceneManager& manager_;
};

SceneLoadOperation::~SceneLoadOperation() = default;

SceneManager::SceneManager(Runtime& rt) : runtime_(rt), assets_(std::make_unique<AssetCache>(rt)) {}

SceneManager::~SceneManager() {
  // Jobs hold half-built scenes whose nodes may name cached templates.
  pending_.clear();
}

void SceneManager::setBuildList(std::vector<BuildEntry> list) { build_ = std::move(list); }

void SceneManager::setBuildFiles(const std::vector<std::filesystem::path>& files) {
  std::vector<BuildEntry> list;
  for (auto& f : files) {
    // Only as far as the name: the load reads the whole file and refuses
    // whatever is wrong further on.
    std::optional<std::string> name;
    try {
      name = peekTopLevelString(readInputFile(f), "name", f.string());
    } catch (const InputFileError& e) {
      throw SceneLoadError(e.what());
    }
    list.push_back({name ? std::move(*name) : f.stem().string(), f});
  }
  build_ = std::move(list);
}

int SceneManager::buildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < build_.size(); ++i)
    if (build_[i].name == name) return static_cast<int>(i);
  return -1;
}

const std::string& SceneManager::activeSceneName() const { return runtime_.scene().name(); }
int SceneManager::activeSceneIndex() const { return runtime_.scene().buildIndex(); }

void SceneManager::failLoad(const std::string& what) {
  runtime_.log().line("scene load failed: " + what);
  errors_.push_back(what);
}

std::vector<std::string> SceneManager::takeErrors() { return std::exchange(errors_, {}); }

void SceneManager::activate(std::unique_ptr<Scene> scene, int index) {
  scene->setBuildIndex(index);
  runtime_.replaceScene(std::move(scene));
}

void SceneManager::loadNow(int index) {
  if (index < 0 || index >= static_cast<int>(build_.size()))
    throw SceneLoadError("no scene at build index " + std::to_string(index) + " (the build list holds " +
                         std::to_string(build_.size()) + ")");
  loadFileNow(build_[index].file, index);
}

void SceneManager::loadFileNow(const std::filesystem::path& file, int buildIndex) {
  activate(loadSceneFile(runtime_, *assets_, file), buildIndex);
}

void SceneManager::loadJsonNow(const Json& scene, const std::filesystem::path& file) {
  activate(loadSceneJson(runtime_, *assets_, scene, file), -1);
}

void SceneManager::loadLogged(int index) {
  try {
    loadNow(index);
  } catch (const SceneLoadError& e) {
    failLoad(e.what());
  }
}

void SceneManager::installPump() {
  if (pumpInstalled_) return;
  runtime_.setService(std::make_unique<Pump>(*this));
  pumpInstalled_ = true;
}

void SceneManager::loadScene(int index) {
  if (index < 0 || index >= static_cast<int>(build_.size())) {
    failLoad("no scene at build index " + std::to_string(index));
    return;
  }
  // Never in the middle of the caller's work: the caller is a script or a
  // button of the scene being replaced.
  if (runtime_.inFrame()) {
    runtime_.atFrameEnd([this, index] { loadLogged(index); });
  } else {
    deferred_.push_back(index);
    installPump();
  }
}

void SceneManager::runDeferredLoads() {
  while (!deferred_.empty()) {
    int index = deferred_.front();
    deferred_.erase(deferred_.begin());
    loadLogged(index);
  }
}

void SceneManager::loadScene(const std::string& name) {
  int index = buildIndexOf(name);
  if (index < 0) {
    failLoad("no scene named \"" + name + "\" in the build list");
    return;
  }
  loadScene(index);
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(int index) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->index_ = index;
  if (index < 0 || index >= static_cast<int>(build_.size())) {
    op->error_ = "no scene at build index " + std::to_string(index);
    op->done_ = true;
    failLoad(op->error_);
    return op;
  }
  op->job_ = std::make_unique<SceneLoadJob>(runtime_, *assets_, build_[index].file);
  pending_.push_back(op);
  installPump();
  // Asked for during a frame: the first stage runs at its end. Between
  // frames the pump schedules it when the next frame starts.
  if (runtime_.inFrame()) scheduleAdvance();
  return op;
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(const std::string& name) {
  int index = buildIndexOf(name);
  if (index < 0) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->error_ = "no scene named \"" + name + "\" in the build list";
    op->done_ = true;
    failLoad(op->error_);
    return op;
  }
  return loadSceneAsync(index);
}

void SceneManager::scheduleAdvance() {
  if (advanceScheduled_ || pending_.empty()) return;
  advanceScheduled_ = true;
  runtime_.atFrameEnd([this] {
    advanceScheduled_ = false;
    advance();
  });
}

void SceneManager::advance() {
  // Activation starts new scripts, which may ask for more loads: those
  // begin with the next frame.
  auto ops = pending_;
  for (auto& op : ops) {
    try {
      switch (op->stage_) {
        case 0:
          op->job_->buildTree();
          op->progress_ = 0.45f;
          break;
        case 1:
          op->job_->resolveFields();
          op->progress_ = 0.9f;
          break;
        default: {
          auto scene = op->job_->take();
          op->job_.reset();
          std::erase(pending_, op);
          activate(std::move(scene), op->index_);
          op->progress_ = 1.f;
          op->done_ = true;
          continue;
        }
      }
      ++op->stage_;
    } catch (const SceneLoadError& e) {
      op->job_.reset();
      std::erase(pending_, op);
      op->error_ = e.what();
      op->done_ = true;
      failLoad(e.what());
    }
  }
}

}  // namespace truck
