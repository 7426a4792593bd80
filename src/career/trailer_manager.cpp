/*
 * Couples and drops trailers by swapping two nodes per trailer, a hitched one and a parked copy:
 * one is switched on as the other goes off. The zone handler stores the name of the trailer it
 * touches, and the button's toggle reads that name back from the store to choose the pair. A
 * once-a-second watcher sets the same button as the zone handlers, so whichever ran last decides
 * whether it shows.
 */
#include "career/trailer_manager.h"

#include "platform/physics/collider.h"
#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

namespace {
// The names the parked copies' collider nodes bear, in the order the zone tests them.
constexpr std::string_view kZoneNames[] = {"tank", "bosDorse", "araba", "kepce"};
}  // namespace

void trailerManager::start() { startRoutine(trailerControl()); }

// started() keeps an enable that comes before start() from launching a watcher that start() would
// then launch a second time.
void trailerManager::onEnable() {
  // Switching the node off ends its routines; the watcher comes back with it.
  if (started() && runningRoutines() == 0) startRoutine(trailerControl());
}

TimedRoutine trailerManager::trailerControl() {
  for (;;) {
    co_await WaitSeconds{1};
    bool hitched = false;
    for (const Link<SceneNode>* n : {&tank, &araba, &bosDorse, &kepce})
      if (*n && (*n)->activeInHierarchy()) hitched = true;
    // With nothing hitched this hides the button even beside a parked trailer, until the next
    // onTriggerStay shows it again.
    if (trailerButton) trailerButton->setActive(hitched);
  }
}

void trailerManager::onTriggerStay(Collider& other) {
  const std::string& name = other.node().name();
  for (std::string_view known : kZoneNames) {
    if (name != known) continue;
    if (trailerButton) trailerButton->setActive(true);
    // Stays are reported every physics step: write only what changed.
    PrefStore& store = runtime().store();
    if (store.getString(keys::kTrailerName) != known)
      store.setString(keys::kTrailerName, known);
    return;
  }
}

void trailerManager::onTriggerExit(Collider&) {
  if (trailerButton) trailerButton->setActive(false);
}

void trailerManager::trailerManagment() {
  PrefStore& store = runtime().store();
  // The stored flag decides the direction: 0 hitches and becomes 1, 1 drops and becomes 0, and
  // another value does nothing.
  int state = store.getInt(keys::kTrailerInt);
  if (state == 0) {
    takeTheTrailer();
    store.setInt(keys::kTrailerInt, 1);
  } else if (state == 1) {
    leaveTheTrailer();
    store.setInt(keys::kTrailerInt, 0);
  }
}

// On an unknown name out is left untouched, and for a known one either pointer may still be null,
// so callers test the result first and then each node.
bool trailerManager::select(const std::string& name, Pair& out) const {
  if (name == "araba") out = {araba.get(), arabaClone.get()};
  else if (name == "tank") out = {tank.get(), tankClone.get()};
  else if (name == "kepce") out = {kepce.get(), kepceClone.get()};
  else if (name == "bosDorse") out = {bosDorse.get(), bosDorseClone.get()};
  else return false;
  return true;
}

void trailerManager::takeTheTrailer() {
  trailerName_ = runtime().store().getString(keys::kTrailerName);
  Pair p;
  if (!select(trailerName_, p)) return;
  if (p.parked) p.parked->setActive(false);
  if (p.hitched) p.hitched->setActive(true);
}

void trailerManager::leaveTheTrailer() {
  trailerName_ = runtime().store().getString(keys::kTrailerName);
  Pair p;
  if (!select(trailerName_, p)) return;
  // Moved before it is switched on, so the parked copy appears where the hitched trailer stands
  // and not where it was picked up.
  if (p.parked && p.hitched) p.parked->transform().setPosition(p.hitched->transform().position());
  if (p.hitched) p.hitched->setActive(false);
  if (p.parked) p.parked->setActive(true);
}

void trailerManager::describe(Describer& d) {
  d.field("tank", tank)
      .field("araba", araba)
      .field("bosDorse", bosDorse)
      .field("kepce", kepce)
      .field("trailerButton", trailerButton)
      .field("tankClone", tankClone)
      .field("arabaClone", arabaClone)
      .field("bosDorseClone", bosDorseClone)
      .field("kepceClone", kepceClone)
      .field("trailerName", trailerName_)
      .call("trailerManagment", &trailerManager::trailerManagment)
      .call("takeTheTrailer", &trailerManager::takeTheTrailer)
      .call("leaveTheTrailer", &trailerManager::leaveTheTrailer);
}

}  // namespace truck
