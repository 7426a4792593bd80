/*
 * Sets up free drive's drive manager by handing DriveManager its own Mode values, and adds
 * teleports paid from the stored money total. A teleport checks the destination, then the balance,
 * and only then moves the truck and takes the price, so a refused call changes neither place nor
 * money. describe publishes it beside the shared operations.
 */
#include "driving/game_manager_free_drive.h"

#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

namespace {
constexpr int kTeleportPrice = 2000;
}  // namespace

GameManagerFreeDrive::GameManagerFreeDrive()
    : DriveManager(Mode{.firstRunFlag = keys::kBaslangicFree,
                        .savePeriod = 5.f,
                        .moneyTexts = 2,
                        .refillAddsToStored = true,
                        .topUpResumes = true,
                        .advertMoney = 1500}) {}

void GameManagerFreeDrive::teleport(int x) {
  // A button wired to a point the scene lacks must not read past the list.
  if (x < 0 || static_cast<size_t>(x) >= teleportPoints.size() || !teleportPoints[static_cast<size_t>(x)]) {
    runtime().log().line("teleport: no teleport point " + std::to_string(x) + " of " +
                         std::to_string(teleportPoints.size()));
    return;
  }
  // A balance of exactly 2000 is enough and leaves 0; with 1999 the call ends here without a log
  // line.
  if (runtime().store().getInt(keys::kTotalMoney) < kTeleportPrice) return;
  moveTruckTo(*teleportPoints[static_cast<size_t>(x)]);
  addMoney(-kTeleportPrice);
  // Runs after the charge so that the displays show the lowered total.
  checkMoney();
}

void GameManagerFreeDrive::describe(Describer& d) {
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
      .field("fuelCountx", fuelCountx)
      .field("audioListener", audioListener)
      .field("teleportPoints", teleportPoints)
      .field("audioSource", audioSource)
      .field("buttonSound", buttonSound)
      .field("endTaskEarnMoney", endTaskEarnMoney);
  describeSharedOperations(d);
  d.call("teleport", &GameManagerFreeDrive::teleport);
}

}  // namespace truck
