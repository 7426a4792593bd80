/*
 * Runs the job cycle around one movable trigger, the job point, which is this component's own
 * node. A once-a-second scan measures the truck's distance to the active depots, stores the index
 * of one it is near, and moves the job point there or, during a job, to the destination. Entering
 * the job point opens the offer or the drop-off area, and the button methods take, deliver or
 * cancel the job. The stored job flag, 1 while a job runs, steers both scan and trigger handlers,
 * so methods that change it also reset depots and trailer to match.
 */
#include "career/waypoint_manager.h"

#include "career/task_manager.h"
#include "career/trailer_manager_creer.h"
#include "platform/scene/runtime.h"
#include "platform/ui/text_label.h"
#include "state/keys.h"
#include "world/waypoint.h"

namespace truck {

namespace {
void setNodeActive(const Link<SceneNode>& n, bool on) {
  if (n) n->setActive(on);
}
}  // namespace

int waypointManager::storedDepot(const PrefStore& store, std::string_view key) {
  int i = store.getInt(key);
  return i >= 0 && i < kDepotCount ? i : 0;
}

// Null when the scene lists too few depots for the index or the link is empty, so callers test the
// result.
SceneNode* waypointManager::depot(int i) const {
  return i >= 0 && i < static_cast<int>(gorev.size()) ? gorev[static_cast<size_t>(i)].get() : nullptr;
}

void waypointManager::start() {
  PrefStore& store = runtime().store();
  for (auto& a : leaveArea) setNodeActive(a, false);
  for (auto& g : gorev) setNodeActive(g, true);
  setNodeActive(leaveTrailerText, false);
  // Cleared together with the job flag below because trailerManagment is a toggle: a leftover 1
  // would make taking the first job hide the trailers instead of showing one.
  store.setInt(keys::kTrailerInt, 0);
  store.setInt(keys::kLeaveArea1, 0);
  store.setInt(keys::kLeaveArea2, 0);
  setNodeActive(endTaskUI, false);
  store.setInt(keys::kGorevAl, 0);
  setNodeActive(waypointUI, false);
  scanner_ = startRoutine(sayac());
}

void waypointManager::onEnable() {
  // Switching the job point off ends its routines; the scanner comes back with it.
  if (started() && runningRoutines() == 0) scanner_ = startRoutine(sayac());
}

TimedRoutine waypointManager::sayac() {
  for (;;) {
    // Waiting first puts a full second between a start or restart and the next pass.
    co_await WaitSeconds{1};
    scan();
  }
}

void waypointManager::scan() {
  PrefStore& store = runtime().store();
  bool jobActive = store.getInt(keys::kGorevAl) == 1;
  if (Truck) {
    Vec3 truckAt = Truck->transform().position();
    bool measured = false;
    for (size_t i = 0; i < gorev.size(); ++i) {
      SceneNode* g = gorev[i].get();
      if (!g || !g->activeInHierarchy()) continue;
      float d = glm::distance(truckAt, g->transform().position());
      // Overwritten at each active depot, so with several active it ends as the distance to the
      // last in the list, not the nearest. During a job the depots are hidden and the destination
      // is switched back on, so it becomes the distance to go.
      mesafeAS = d;
      measured = true;
      if (d < kNearDepot) {
        mesafe = d;
        // This also runs during a job: coming within 850 of the destination makes it the current
        // depot, from which the next offer is drawn.
        store.setInt(keys::kYakindakiTask, static_cast<int>(i));
      }
    }
    // A job taken before any pass saw the depots again after a delivery
    // keeps the delivery's short distance, and with every depot hidden no
    // pass would ever measure another: the destination would never show.
    // Measure the way to the destination instead.
    if (jobActive && !measured && mesafeAS <= kWaypointRange)
      if (SceneNode* dest = depot(storedDepot(store, keys::kRandom)))
        mesafeAS = glm::distance(truckAt, dest->transform().position());
  }

  // Tested before the short-range cases because mesafe keeps its last reading below 850: after
  // leaving the pickup depot it may still say 300 while the destination is 4000 away.
  if (mesafeAS > kWaypointRange && jobActive) {
    // Away from the destination: park the job point there and steer to it.
    if (SceneNode* dest = depot(storedDepot(store, keys::kRandom))) {
      transform().setPosition(dest->transform().position());
      dest->setActive(true);
      if (waypointUIX) waypointUIX->hedef = dest;
    }
    setNodeActive(openTask, true);
    setNodeActive(leaveTheTask, true);
    fillJobTexts();
  } else if (mesafe < kWaypointRange && jobActive) {
    setNodeActive(waypointUI, true);
    fillDistanceText();
  } else if (mesafe < kWaypointRange && !jobActive) {
    setNodeActive(waypointUI, true);
    if (SceneNode* here = depot(storedDepot(store, keys::kYakindakiTask))) {
      if (waypointUIX) waypointUIX->hedef = here;
      transform().setPosition(here->transform().position());
    }
    setNodeActive(openTask, false);
    setNodeActive(leaveTheTask, false);
  } else {
    // Reached when mesafe is 750 or more, for instance with a last reading of 800 and no job.
    setNodeActive(waypointUI, false);
  }
}

void waypointManager::fillJobTexts() {
  if (!taskManager) return;
  PrefStore& store = runtime().store();
  const Device& dev = runtime().device();
  if (auto* t = taskManager->xtaskProfit.get()) t->text = dev.formatGeneral(store.getFloat(keys::kItaskProfit)) + " + EXTRAS";
  fillDistanceText();
  if (auto* t = taskManager->xtaskTones.get()) t->text = dev.formatGeneral(store.getFloat(keys::kItaskTones)) + " TONS";
}

void waypointManager::fillDistanceText() {
  if (!taskManager) return;
  if (auto* t = taskManager->xtaskDistance.get()) t->text = taskManager->distanceText(mesafeAS);
}

void waypointManager::onTriggerEnter(Collider&) {
  PrefStore& store = runtime().store();
  int job = store.getInt(keys::kGorevAl);
  if (job == 0) {
    if (taskManager) setNodeActive(taskManager->taskUI, true);
  } else if (job == 1) {
    setNodeActive(leaveTrailerText, true);
    // The drop-off area is looked up by the depot's index, so leaveArea must be in the same order
    // as gorev.
    int dest = storedDepot(store, keys::kRandom);
    if (dest < static_cast<int>(leaveArea.size())) setNodeActive(leaveArea[static_cast<size_t>(dest)], true);
  }
}

void waypointManager::onTriggerExit(Collider&) {
  if (taskManager) setNodeActive(taskManager->taskUI, false);
}

void waypointManager::gorevGor() {
  if (taskManager) taskManager->taskCreator();
}

void waypointManager::gorevAlBırak() {
  PrefStore& store = runtime().store();
  // A second press has to stop here: trailerManagment toggles, so running it again would hide the
  // trailer just shown.
  if (store.getInt(keys::kGorevAl) != 0) return;
  store.setInt(keys::kGorevAl, 1);
  for (auto& g : gorev) setNodeActive(g, false);
  setNodeActive(waypointUI, false);
  if (trailerManagerCreerX) trailerManagerCreerX->trailerManagment();
  // Rising out of the truck's way closes the offer panel through the leave event.
  transform().setPosition(transform().position() + Vec3(0, kJobPointLift, 0));
}

void waypointManager::restartScanner() {
  // Stopping the old routine first keeps a single scanner running; the new one begins with its
  // one-second wait.
  stopRoutine(scanner_);
  scanner_ = startRoutine(sayac());
}

void waypointManager::showAllDepots() {
  for (auto& a : leaveArea) setNodeActive(a, false);
  for (auto& g : gorev) setNodeActive(g, true);
}

void waypointManager::gorevTeslim() {
  PrefStore& store = runtime().store();
  restartScanner();
  showAllDepots();
  setNodeActive(leaveTrailerText, false);
  store.setInt(keys::kLeaveArea1, 0);
  store.setInt(keys::kLeaveArea2, 0);
  if (taskManager) taskManager->endTask();
  setNodeActive(endTaskUI, true);
  // Taking the job left the trailer flag at 1, so the same toggle now hides the job trailer.
  if (trailerManagerCreerX) trailerManagerCreerX->trailerManagment();
  store.setInt(keys::kGorevAl, 0);
  setNodeActive(waypointUI, false);
}

void waypointManager::gorevIptal() {
  PrefStore& store = runtime().store();
  restartScanner();
  showAllDepots();
  for (size_t i = 0; i < trailers.size() && i < 4; ++i) setNodeActive(trailers[i], false);
  setNodeActive(leaveTrailerText, false);
  // Set directly instead of through the toggle, which would show a trailer if the flag were
  // already 0.
  store.setInt(keys::kTrailerInt, 0);
  store.setInt(keys::kLeaveArea1, 0);
  store.setInt(keys::kLeaveArea2, 0);
  setNodeActive(endTaskUI, false);
  store.setInt(keys::kGorevAl, 0);
  setNodeActive(waypointUI, false);
}

void waypointManager::describe(Describer& d) {
  d.field("Truck", Truck)
      .field("waypointUI", waypointUI)
      .field("endTaskUI", endTaskUI)
      .field("waypointUIX", waypointUIX)
      .field("trailerManagerCreerX", trailerManagerCreerX)
      .field("gorev", gorev)
      .field("leaveArea", leaveArea)
      .field("mesafe", mesafe)
      .field("mesafeAS", mesafeAS)
      .field("taskManager", taskManager)
      .field("openTask", openTask)
      .field("leaveTheTask", leaveTheTask)
      .field("leaveTrailerText", leaveTrailerText)
      .field("trailers", trailers)
      .call("gorevGor", &waypointManager::gorevGor)
      .call("gorevAlBırak", &waypointManager::gorevAlBırak)
      .call("gorevTeslim", &waypointManager::gorevTeslim)
      .call("gorevIptal", &waypointManager::gorevIptal);
}

}  // namespace truck
