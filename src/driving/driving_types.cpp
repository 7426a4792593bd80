#include "driving/location_manager.h"
#include "driving/location_manager_creer.h"
#include "platform/runtime.h"

namespace truck {

// The driving components.
void registerDrivingTypes(TypeRegistry& r) {
  r.add<LocationManager>("LocationManager");
  r.add<LocationManagerCreer>("LocationManagerCreer");
}

}  // namespace truck
