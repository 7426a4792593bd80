/*
 * Ties the driving components to the names they are registered under, each spelled exactly like
 * its class.
 */
#include "driving/easter_egg.h"
#include "driving/fuel.h"
#include "driving/fuel_station.h"
#include "driving/game_manager_creer.h"
#include "driving/game_manager_free_drive.h"
#include "driving/location_manager.h"
#include "driving/location_manager_creer.h"
#include "platform/scene/runtime.h"

namespace truck {

// The driving components.
void registerDrivingTypes(TypeRegistry& r) {
  // The shared base DriveManager has no entry: its constructor is protected and needs a Mode.
  r.add<GameManagerCreer>("GameManagerCreer");
  r.add<GameManagerFreeDrive>("GameManagerFreeDrive");
  r.add<LocationManager>("LocationManager");
  r.add<LocationManagerCreer>("LocationManagerCreer");
  r.add<fuel>("fuel");
  r.add<FuelStation>("FuelStation");
  r.add<easterEgg>("easterEgg");
}

}  // namespace truck
