#include "missions/pause_menu.h"

#include "missions/mission_manager.h"
#include "platform/scene/runtime.h"
#include "state/loading_manager.h"

namespace truck {

namespace {
constexpr int kHomeScene = 0;  // build index Home returns to
}

void PauseMenu::onEnable() { runtime().setTimeScale(0.f); }

void PauseMenu::Resume() {
  runtime().setTimeScale(1.f);
  node().setActive(false);
}

void PauseMenu::Home() {
  // Before the load, so the menu does not start paused.
  runtime().setTimeScale(1.f);
  MissionManager::selectedMission = -1;
  if (LoadingManager* loader = LoadingManager::instance.get()) loader->LoadScene(kHomeScene);
}

void PauseMenu::describe(Describer& d) {
  d.call("Resume", &PauseMenu::Resume).call("Home", &PauseMenu::Home);
}

}  // namespace truck
