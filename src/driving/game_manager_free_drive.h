// Free drive's drive manager: the shared fuel, money and refill logic with a
// five-second fuel save, plus paid teleports.
#pragma once
#include "driving/drive_manager.h"

namespace truck {

class GameManagerFreeDrive : public DriveManager {
 public:
  std::vector<Link<SceneNode>> teleportPoints;  // teleport destinations

  GameManagerFreeDrive();

  void teleport(int x);  // 2000 money: the truck to teleportPoints[x]
  void describe(Describer& d) override;
};

}  // namespace truck
