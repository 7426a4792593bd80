#include "missions/job_done.h"

#include <cmath>

#include "missions/mission.h"
#include "missions/mission_manager.h"
#include "missions/timer.h"
#include "platform/scene/runtime.h"
#include "state/loading_manager.h"

namespace truck {

namespace {
constexpr int kMenuScene = 0;  // build index the result returns to
}

std::string JobDone::timeTaken(float jobTime) {
  // Cut towards zero; a job time is never negative, but a bad one shows 0.
  double whole = std::trunc(static_cast<double>(jobTime));
  int64_t total = whole > 0 ? static_cast<int64_t>(whole) : 0;
  int64_t hours = total / 3600, minutes = total % 3600 / 60, seconds = total % 60;
  std::string out;
  if (hours >= 1) out += std::to_string(hours) + "H ";
  if (minutes >= 1) out += std::to_string(minutes) + "M ";
  if (hours < 1) out += std::to_string(seconds) + "SN.";
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void JobDone::Show() {
  MissionManager* manager = scene().find<MissionManager>();
  Mission* mission = manager ? manager->lastMission.get() : nullptr;
  if (!mission) return;
  mission->SetComplete();
  if (reward) reward->text = runtime().device().formatN0(mission->prize) + "$";
  if (time) time->text = timeTaken(manager->jobTime);
  // The clock on screen kept counting from the scene's start, past the
  // parking, while the result shows the job's time: it stops at that time.
  if (Timer* clock = scene().find<Timer>()) clock->Hold(manager->jobTime);
  if (panel) panel->setActive(true);
}

void JobDone::Continue() {
  if (LoadingManager* loader = LoadingManager::instance.get()) loader->startRoutine(loader->_LoadSceneIE(kMenuScene));
}

void JobDone::describe(Describer& d) {
  d.field("panel", panel)
      .field("reward", reward)
      .field("time", time)
      .call("Show", &JobDone::Show)
      .call("Continue", &JobDone::Continue);
}

}  // namespace truck
