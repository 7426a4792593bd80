// Career's position keeper: free drive's, under the career's own keys, so
// each mode keeps its own places.
#pragma once
#include "driving/location_manager.h"

namespace truck {

class LocationManagerCreer : public LocationManager {
 public:
  LocationManagerCreer() : LocationManager(keys::kCareerTruck, keys::kCareerLocation) {}
};

}  // namespace truck
