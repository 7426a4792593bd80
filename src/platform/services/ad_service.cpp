/*
 * Finds the runtime's advert service, installing the simulated one when none is set yet.
 */
#include "platform/services/ad_service.h"

#include "platform/services/simulated_ad_service.h"

namespace truck {

AdService& AdService::of(Runtime& rt) {
  if (auto* a = rt.service<AdService>()) return *a;
  return rt.setService<AdService>(std::make_unique<SimulatedAdService>(rt));
}

}  // namespace truck
