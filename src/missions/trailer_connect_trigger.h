// The coupling volume of a mission trailer: when the truck's chassis
// (tag "Chassis") touches it, the trailer couples to that truck and the
// on-screen arrow points at the mission's parking space again.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"

namespace truck {

class Trailer;

class TrailerConnectTrigger : public GameScript {
 public:
  Link<Trailer> root;  // the trailer this coupling belongs to

  void onTriggerEnter(Collider& other) override;
  void describe(Describer& d) override;
};

}  // namespace truck
