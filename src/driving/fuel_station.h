// A fuel pump: pours into the tank of the truck standing in its trigger
// volume, a little every physics step, and charges the player's money for
// it in whole settlements of the accumulated charge.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/scene/game_script.h"
#include "platform/physics/vehicle_rig.h"

namespace truck {

class FuelStation : public GameScript {
 public:
  Link<VehicleRig> targetVehicle;  // the truck being refuelled; empty while none
  float refillSpeed = 1.f;         // tank units a game second
  float money = 0.f;               // charge not yet taken from the purse; negative while owing

  void onTriggerStay(Collider& other) override;  // pumps once a step for each body inside
  void onTriggerExit(Collider& other) override;  // a leaving truck is no longer the target
  void moneySave();                              // settles the accumulated charge now
  void describe(Describer& d) override;

 private:
  void pump();
  // Bodies already served in the current physics step: a body with several
  // colliders reports once for each of them.
  std::vector<const Object*> servedThisStep_;
  uint64_t servedStep_ = UINT64_MAX;
};

}  // namespace truck
