/*
 * Keeps the truck's fuel, the fuel and money displays, and the panels and buttons around them.
 * awake loads the tank into the rig and starts a repeating save; each save writes the level back,
 * refreshes the displays and raises the low-fuel or empty-tank panel when due. An empty tank stops
 * game time, and with it the save routine, until a button sets the time scale back to 1. mode_
 * supplies what varies, such as the save period, the first-run flag and the advert reward.
 */
#include "driving/drive_manager.h"

#include <algorithm>

#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

namespace {
constexpr float kFirstRunFuel = 50.f;
// Tank units out of 100; the display multiplies by 4, so this limit reads 60 / 400.
constexpr float kLowFuel = 15.f;
constexpr float kTowFuel = 10.f;
constexpr float kAdvertFuel = 50.f;
constexpr float kFullTank = 100.f;
}  // namespace

void DriveManager::awake() {
  // Before any start(): whatever reads the tank at start sees the restored level.
  PrefStore& store = runtime().store();
  if (VehicleRig* rig = targetVehicle.get()) {
    // While the mode's flag is 0 the stored level is ignored and the tank starts at 50.
    if (store.getInt(mode_.firstRunFlag) == 0) {
      rig->fuel = kFirstRunFuel;
      store.setInt(mode_.firstRunFlag, 1);
    } else {
      rig->fuel = store.getFloat(keys::kFuel);
    }
  }
  startRoutine(yakitkayit());
}

void DriveManager::start() {
  checkMoney();
  // The tank as loaded, rather than the scene's "0 / 400" until the first save.
  if (VehicleRig* rig = targetVehicle.get()) showFuel(static_cast<int>(rig->fuel) * 4);
  audioSource = node().get<AudioSource>();
}

TimedRoutine DriveManager::yakitkayit() {
  for (;;) {
    // Game seconds: the save stands still while the game is paused.
    co_await WaitSeconds{mode_.savePeriod};
    saveFuel();
  }
}

void DriveManager::saveFuel() {
  PrefStore& store = runtime().store();
  VehicleRig* rig = targetVehicle.get();
  if (rig) store.setFloat(keys::kFuel, rig->fuel);
  // The cast comes before the multiplication, so the display moves in steps of 4: 62.9 gives 62 *
  // 4 = 248, not 251. Without a rig the last stored level is shown.
  fuelCountx = static_cast<int>(store.getFloat(keys::kFuel)) * 4;
  setMoneyText(0, formatMoney());
  showFuel(fuelCountx);
  if (!rig) return;
  // The latch keeps the warning to once until a refill from empty clears it.
  if (rig->fuel < kLowFuel && store.getInt(keys::kFuelControl) == 0) {
    store.setInt(keys::kFuelControl, 1);
    if (lowFuelPanel) lowFuelPanel->setActive(true);
  }
  // The rig never drains below 0, so an empty tank reads exactly 0.
  if (rig->fuel == 0.f) {
    if (overFuelPanel) overFuelPanel->setActive(true);
    runtime().setTimeScale(0.f);
  }
}

void DriveManager::showFuel(int count) {
  if (!totalFuel) return;
  textBuffer_.assign("Fuel Quantity: ").append(runtime().device().formatInt(count)).append(" / 400");
  totalFuel->assignText(textBuffer_);
}

// An index past the list or an empty slot is skipped, so mode_.moneyTexts may be larger than the
// number of labels set up.
void DriveManager::setMoneyText(size_t i, const std::string& text) {
  if (i < moneyText.size() && moneyText[i]) moneyText[i]->assignText(text);
}

// The returned reference points at the buffer showFuel also writes, so the text has to be used
// before the next showFuel call.
const std::string& DriveManager::formatMoney() {
  textBuffer_.assign("Total Money: $").append(runtime().device().formatInt(runtime().store().getInt(keys::kTotalMoney)));
  return textBuffer_;
}

void DriveManager::checkMoney() {
  const std::string& text = formatMoney();
  for (size_t i = 0; i < mode_.moneyTexts; ++i) setMoneyText(i, text);
}

void DriveManager::konumAL() {
  if (fuelCube && TırKonum) fuelCube->transform().setPosition(TırKonum->transform().position());
}

void DriveManager::moveTruckTo(const SceneNode& point) {
  // Placement only: speed and trailer are left as they are.
  if (TIR) TIR->transform().setPositionAndRotation(point.transform().position(), point.transform().rotation());
}

void DriveManager::overFuelButton() {
  if (garagePoint) moveTruckTo(*garagePoint);
  // 10 is under the low-fuel limit of 15, so with the latch cleared below, the next save shows the
  // warning again unless fuel is added first.
  if (targetVehicle) targetVehicle->fuel = kTowFuel;
  runtime().store().setInt(keys::kFuelControl, 0);
  runtime().setTimeScale(1.f);
  if (overFuelPanel) overFuelPanel->setActive(false);
}

// The stored level is the one the last save wrote. After an empty tank was saved it is 0, so
// adding gives 0 + 50 = 50, the same as the fixed amount.
void DriveManager::overFuelButtonAD() {
  if (targetVehicle)
    targetVehicle->fuel =
        mode_.refillAddsToStored ? runtime().store().getFloat(keys::kFuel) + kAdvertFuel : kAdvertFuel;
  runtime().store().setInt(keys::kFuelControl, 0);
  runtime().setTimeScale(1.f);
  if (overFuelPanel) overFuelPanel->setActive(false);
}

void DriveManager::adForFuel() {
  // Capped at a full tank: 30 becomes 80, while 70 becomes 100 and not 120.
  if (targetVehicle) targetVehicle->fuel = std::min(targetVehicle->fuel + kAdvertFuel, kFullTank);
  if (mode_.topUpResumes) runtime().setTimeScale(1.f);
}

void DriveManager::AdButton() {
  // A mode whose advertMoney is 0 pays nothing here, but the money texts are still refreshed.
  if (mode_.advertMoney != 0) addMoney(mode_.advertMoney);
  checkMoney();
}

void DriveManager::continueEasterEgg() { runtime().setTimeScale(1.f); }

void DriveManager::buttonClickSound() {
  if (audioSource) audioSource->playOneShot(buttonSound);
}

void DriveManager::endTaskEarnMoneyClickSound() {
  if (audioSource) audioSource->playOneShot(endTaskEarnMoney);
}

// 1 pauses and 2 resumes; another value leaves the time scale alone.
void DriveManager::pauseGame(int i) {
  if (i == 1) runtime().setTimeScale(0.f);
  else if (i == 2) runtime().setTimeScale(1.f);
}

// 0 turns the listener on, and any other value turns it off.
void DriveManager::sesAcKapa(int x) {
  if (audioListener) audioListener->setEnabled(x == 0);
}

void DriveManager::addMoney(int amount) {
  PrefStore& store = runtime().store();
  store.setInt(keys::kTotalMoney, store.getInt(keys::kTotalMoney) + amount);
}

void DriveManager::describeSharedOperations(Describer& d) {
  d.call("checkMoney", &DriveManager::checkMoney)
      .call("konumAL", &DriveManager::konumAL)
      .call("overFuelButton", &DriveManager::overFuelButton)
      .call("overFuelButtonAD", &DriveManager::overFuelButtonAD)
      .call("adForFuel", &DriveManager::adForFuel)
      .call("AdButton", &DriveManager::AdButton)
      .call("continueEasterEgg", &DriveManager::continueEasterEgg)
      .call("buttonClickSound", &DriveManager::buttonClickSound)
      .call("endTaskEarnMoneyClickSound", &DriveManager::endTaskEarnMoneyClickSound)
      .call("pauseGame", &DriveManager::pauseGame)
      .call("sesAcKapa", &DriveManager::sesAcKapa);
}

}  // namespace truck
