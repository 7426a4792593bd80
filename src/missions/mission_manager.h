// The mission scene's director: places the mission chosen in the menu,
// gives the truck the mission's trailer, aims the on-screen arrow at the
// parking space, puts the truck on the base point and times the job.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"

namespace truck {

class Mission;
class TruckLoader;

class MissionManager : public GameScript {
 public:
  // The mission chosen in the menu, for the whole run; -1: none. Never stored.
  static int32_t selectedMission;

  std::vector<Link<Mission>> missions;  // the menu's missions, in the same order
  Link<TruckLoader> truckLoader;        // has made the player's truck by start()
  Link<Mission> lastMission;            // the mission placed in the scene; empty before
  float jobTime = 0.f;                  // game seconds since the mission started

  // Places mission number `mission` (replacing any placed before) and starts it.
  void StartLevel(int32_t mission);

  // Starts the chosen mission, if it is one of the list.
  void start() override;
  // The job time runs with game time while a mission is placed.
  void update() override;
  void describe(Describer& d) override;
};

}  // namespace truck
