/*
 * Handles a truck's ownership flag in the store and its change of trailer. ShowTrailer freezes the
 * body, picks the visible trailer and starts a timed routine, which ends by calling KinematicFalse
 * to let the physics move the body again.
 */
#include "missions/truck.h"

#include "missions/trailer.h"
#include "platform/store/pref_store.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle_rig.h"

namespace truck {

// A price of 0 settles it without reading the store.
bool Truck::IsPurchased(const PrefStore& store) const { return price == 0 || store.getInt(truckKey, 0) == 1; }

void Truck::setPurchased(PrefStore& store, bool purchased) const { store.setInt(truckKey, purchased ? 1 : 0); }

void Truck::ShowTrailer(const Trailer* trailer) {
  if (RigidBody* body = node().get<RigidBody>()) body->setIsKinematic(true);
  // Matching goes by node name, since the mission's trailer and the truck's own are different
  // nodes; a null trailer hides them all.
  for (auto& t : trailers)
    if (t) t->node().setActive(trailer && t->node().name() == trailer->node().name());
  startRoutine(releaseLater());
}

TimedRoutine Truck::releaseLater() {
  co_await WaitSeconds{kHoldSeconds};
  KinematicFalse();
}

void Truck::KinematicFalse() {
  if (RigidBody* body = node().get<RigidBody>()) body->setIsKinematic(false);
}

void Truck::describe(Describer& d) {
  d.field("truckKey", truckKey)
      .field("price", price)
      .field("trailers", trailers)
      .field("trailerConnectPoint", trailerConnectPoint)
      .field("trailerConnectPointRb", trailerConnectPointRb)
      .field("driveRig", driveRig)
      .call("KinematicFalse", &Truck::KinematicFalse);
}

}  // namespace truck
