/*
 * Switches a trailer's working parts together. awake() collects the lights and the trailer
 * behaviour from the node's hierarchy, and Enable and Disable share one routine that passes the
 * state to them and to the listed wheel colliders.
 */
#include "missions/trailer.h"

#include "missions/truck.h"
#include "platform/physics/joint.h"
#include "platform/physics/trailer_behaviour.h"
#include "platform/physics/vehicle_light.h"
#include "platform/physics/wheel_collider.h"

namespace truck {

void Trailer::awake() {
  // Emptied first, so a repeated awake() does not list the lights twice.
  lights_.clear();
  for (VehicleLight* l : node().getAllInChildren<VehicleLight>(true)) lights_.emplace_back(l);
  trailer_ = node().getInChildren<TrailerBehaviour>(true);
}

void Trailer::Enable() { setSwitched(true); }

void Trailer::Disable() { setSwitched(false); }

// Before awake() has run, only the colliders are reached, as the other links are still empty.
void Trailer::setSwitched(bool on) {
  for (auto& c : colliders)
    if (c) c->setEnabled(on);
  for (auto& l : lights_)
    if (l) l->setEnabled(on);
  if (trailer_) trailer_->setEnabled(on);
}

void Trailer::describe(Describer& d) {
  d.field("joint", joint)
      .field("wheels", wheels)
      .field("colliders", colliders)
      .field("connectedTruck", connectedTruck)
      .call("Enable", &Trailer::Enable)
      .call("Disable", &Trailer::Disable);
}

}  // namespace truck
