/*
 * Keeps the garage screen in step with the store, which holds the real values; the labels and
 * icons are only a view of it. awake settles the starting money and the time scale, start fills in
 * every text and hides the icons of owned parts, and the check methods redo single pieces of that
 * on request. Nothing here watches the store, so whoever changes a value must call the matching
 * check.
 */
#include "garage/game_manager.h"

#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

namespace {

constexpr int kStartingMoney = 7500;

// Labels a scene leaves unlinked are skipped.
void setText(const Link<TextLabel>& label, std::string text) {
  if (label) label->text = std::move(text);
}

// Lock n of a family is icon n - 1; an owned part's icon goes, none comes back.
void hideOwned(PrefStore& store, const NodeList& icons, int count, std::string_view (*lockKey)(int)) {
  // Any nonzero stored value counts as owned. The index test lets a scene supply fewer icons than
  // the category has locks: with two icons, n = 3 asks for index 2 and is passed over.
  for (int n = 1; n <= count; ++n)
    if (store.getInt(lockKey(n)) != 0 && holdsIndex(icons, n - 1)) setActive(icons[static_cast<size_t>(n - 1)], false);
}

}  // namespace

void GameManager::awake() {
  PrefStore& store = runtime().store();
  // The marker decides, not the balance, so a player who has spent everything down to 0 is not
  // given the starting money again.
  if (store.getInt(keys::kBaslangicMain) == 0) {
    store.setInt(keys::kTotalMoney, kStartingMoney);
    store.setInt(keys::kBaslangicMain, 1);
  }
  // A pause left over from the scene before must not carry into the garage.
  runtime().setTimeScale(1.f);
}

// The money text shows what awake has stored, so the starting sum must be in place by now.
void GameManager::start() {
  showDriverName();
  setText(easterEgg, "COLLECTED EASTER EGGS: " + runtime().device().formatInt(runtime().store().getInt(keys::kEasterEgg)));
  checkComplatedTask();
  checkMoney();
  checkExhaustLock();
  checkGuardLock();
  checkHornLock();
  checkRoofLock();
  checkRimLock();
}

void GameManager::checkMoney() {
  for (auto& label : Money)
    setText(label, "Total Money: $" + runtime().device().formatInt(runtime().store().getInt(keys::kTotalMoney)));
}

void GameManager::checkComplatedTask() {
  setText(Task, "Completed Tasks: " + runtime().device().formatInt(runtime().store().getInt(keys::kComplatedLevel)));
}

// The five checks differ only in icon list, count and key function. The three must belong to the
// same category, or icons would vanish for parts the player does not own.
void GameManager::checkExhaustLock() { hideOwned(runtime().store(), exhaustLocks, keys::kExhaustLockCount, keys::exhaustLock); }
void GameManager::checkGuardLock() { hideOwned(runtime().store(), guardLocks, keys::kGuardLockCount, keys::guardLock); }
void GameManager::checkHornLock() { hideOwned(runtime().store(), hornLocks, keys::kHornLockCount, keys::hornLock); }
void GameManager::checkRoofLock() { hideOwned(runtime().store(), roofLocks, keys::kRoofLockCount, keys::roofLock); }
void GameManager::checkRimLock() { hideOwned(runtime().store(), rimLocks, keys::kRimLockCount, keys::rimLock); }

// The name is stored first because showDriverName reads it back from the store.
void GameManager::changeName(std::string driverName) {
  runtime().store().setString(keys::kDriverName, driverName);
  showDriverName();
}

void GameManager::showDriverName() {
  setText(DriverName, "Driver Name: " + runtime().device().toUpper(runtime().store().getString(keys::kDriverName)));
}

// Only the show camera's state is tested. If it is unlinked, or switched off through a parent, the
// else branch runs and the part camera goes off.
void GameManager::CamChange() {
  if (CinematicCam && CinematicCam->activeInHierarchy()) {
    setActive(ModifCam, true);
    setActive(CinematicCam, false);
  } else {
    setActive(ModifCam, false);
    setActive(CinematicCam, true);
  }
}

void GameManager::changeScene(int x) {
  if (x >= 0 && x <= 2) runtime().scenes().loadScene(x);
}

// Adds no money itself; a reward appears only if it is already in the store when this runs.
void GameManager::AdButton() { checkMoney(); }

void GameManager::describe(Describer& d) {
  d.field("Money", Money)
      .field("easterEgg", easterEgg)
      .field("CinematicCam", CinematicCam)
      .field("ModifCam", ModifCam)
      .field("DriverName", DriverName)
      .field("Task", Task)
      .field("exhaustLocks", exhaustLocks)
      .field("guardLocks", guardLocks)
      .field("hornLocks", hornLocks)
      .field("roofLocks", roofLocks)
      .field("rimLocks", rimLocks)
      .call("checkMoney", &GameManager::checkMoney)
      .call("checkComplatedTask", &GameManager::checkComplatedTask)
      .call("checkExhaustLock", &GameManager::checkExhaustLock)
      .call("checkGuardLock", &GameManager::checkGuardLock)
      .call("checkHornLock", &GameManager::checkHornLock)
      .call("checkRoofLock", &GameManager::checkRoofLock)
      .call("checkRimLock", &GameManager::checkRimLock)
      .call("changeName", &GameManager::changeName)
      .call("CamChange", &GameManager::CamChange)
      .call("changeScene", &GameManager::changeScene)
      .call("AdButton", &GameManager::AdButton);
}

}  // namespace truck
