// A truck of the mission-mode roster, on the root of each truck template:
// its purchase key and price, the trailers it can show, and the body a
// coupled trailer's joint holds on to.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class PrefStore;
class RigidBody;
class Trailer;
class VehicleRig;

class Truck : public GameScript {
 public:
  static constexpr float kHoldSeconds = 0.4f;  // body held still after ShowTrailer

  std::string truckKey;                    // store key of its purchase flag
  int32_t price = 0;                       // coins; 0: free and always owned
  std::vector<Link<Trailer>> trailers;     // only the mission's one is shown
  Link<SceneNode> trailerConnectPoint;     // the coupling point
  Link<RigidBody> trailerConnectPointRb;   // a coupled trailer's joint holds this body
  Link<VehicleRig> driveRig;               // takes a coupled trailer's wheels

  // Owned: free, or its key reads 1.
  bool IsPurchased(const PrefStore& store) const;
  void setPurchased(PrefStore& store, bool purchased) const;

  // Shows the trailer of the same node name, hides the others, and holds
  // the truck's body still (kinematic) for kHoldSeconds of game time.
  void ShowTrailer(const Trailer* trailer);
  // Hands the body back to the physics.
  void KinematicFalse();

  void describe(Describer& d) override;

 private:
  TimedRoutine releaseLater();
};

}  // namespace truck
