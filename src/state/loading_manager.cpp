#include "state/loading_manager.h"

#include <cmath>

#include "platform/scene/runtime.h"

namespace truck {

Link<LoadingManager> LoadingManager::instance;

void LoadingManager::awake() {
  if (!instance) {
    instance = this;
    scene().keepAcrossLoads(node());
  } else if (instance.get() != this) {
    // The first manager keeps serving with its own panel, bar and text.
    scene().destroy(node());
  }
}

void LoadingManager::LoadScene(int index) { startRoutine(_LoadSceneIE(index)); }

TimedRoutine LoadingManager::_LoadSceneIE(int index) {
  if (panel) panel->setActive(true);
  std::shared_ptr<SceneLoadOperation> op = runtime().scenes().loadSceneAsync(index);
  while (!op->done()) {
    showProgress(op->progress());
    co_await NextFrame{};
  }
  if (panel) panel->setActive(false);
}

void LoadingManager::showProgress(float reported) {
  // A load reports 0.9 once it is ready, so 0.9 reads as full.
  float shown = reported / 0.9f;
  if (progress) progress->setValue(shown);
  // lrint rounds to nearest, halves to even, in the default rounding mode.
  if (progressText) progressText->text = "%" + std::to_string(std::lrint(shown * 100.f));
}

void LoadingManager::describe(Describer& d) {
  d.staticField("instance", instance)
      .field("progress", progress)
      .field("progressText", progressText)
      .field("panel", panel)
      .call("LoadScene", &LoadingManager::LoadScene);
}

}  // namespace truck
