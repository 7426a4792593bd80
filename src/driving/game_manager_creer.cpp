/*
 * Sets up career's drive manager by handing DriveManager a Mode with career's values, and adds an
 * egg reward and a timed hint. The hint is shown at once and hidden by a routine. describe
 * publishes both operations beside the shared ones.
 */
#include "driving/game_manager_creer.h"

#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

GameManagerCreer::GameManagerCreer()
    : DriveManager(Mode{.firstRunFlag = keys::kBaslangicCareer,
                        .savePeriod = 1.f,
                        .moneyTexts = 1,
                        .refillAddsToStored = false,
                        .topUpResumes = false,
                        .advertMoney = 0}) {}

void GameManagerCreer::adWatchForEasterEgg() {
  // Collecting an egg sets the time scale to 0, so the grant also has to set it back to 1.
  addMoney(2000);
  runtime().setTimeScale(1.f);
}

void GameManagerCreer::gorevUyariFalse() {
  if (!Cursor) return;
  Cursor->setActive(true);
  startRoutine(hideCursorLater());
}

TimedRoutine GameManagerCreer::hideCursorLater() {
  // The wait counts game seconds, so a pause makes it longer.
  co_await WaitSeconds{10.f};
  // Tested again because the link may have emptied during the wait.
  if (Cursor) Cursor->setActive(false);
}

void GameManagerCreer::describe(Describer& d) {
  d.field("targetVehicle", targetVehicle)
      .field("fuelCube", fuelCube)
      .field("TırKonum", TırKonum)
      .field("moneyText", moneyText)
      .field("totalFuel", totalFuel)
      .field("lowFuelPanel", lowFuelPanel)
      .field("overFuelPanel", overFuelPanel)
      .field("TIR", TIR)
      .field("Cursor", Cursor)
      .field("garagePoint", garagePoint)
      .field("audioListener", audioListener)
      .field("buttonSound", buttonSound)
      .field("endTaskEarnMoney", endTaskEarnMoney)
      .field("audioSource", audioSource)
      .field("fuelCountx", fuelCountx);
  describeSharedOperations(d);
  d.call("adWatchForEasterEgg", &GameManagerCreer::adWatchForEasterEgg)
      .call("gorevUyariFalse", &GameManagerCreer::gorevUyariFalse);
}

}  // namespace truck
