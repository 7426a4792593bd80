// Free drive's position keeper: the truck's place is saved every five game
// seconds and put back when the scene starts, and the player can keep one
// place of their own and jump back to it. Career uses the same logic under
// its own keys (LocationManagerCreer).
#pragma once
#include "platform/scene/game_script.h"
#include "platform/scene/scene_node.h"
#include "state/keys.h"

namespace truck {

class LocationManager : public GameScript {
 public:
  Link<SceneNode> LocationSaver;   // holds the player's saved place
  Link<SceneNode> LocationSaver2;  // holds the automatically saved place
  Link<SceneNode> LocationFinder;  // the node whose place is recorded
  Link<SceneNode> PlayerVehicle;   // the truck moved on restore and jump

  LocationManager() : LocationManager(keys::kFreeDriveTruck, keys::kFreeDriveLocation) {}

  void start() override;       // restores both slots, then starts konumkayit
  TimedRoutine konumkayit();   // saves the truck's place every 5 game seconds
  void locaitonSave();         // keeps the truck's place as the player's slot
  void locaitonGo();           // puts the truck at the player's slot
  void describe(Describer& d) override;

 protected:
  LocationManager(keys::PositionKeys truckKeys, keys::PositionKeys locationKeys)
      : truckKeys_(truckKeys), locationKeys_(locationKeys) {}

 private:
  keys::PositionKeys truckKeys_;     // the automatic slot
  keys::PositionKeys locationKeys_;  // the player's slot
};

}  // namespace truck
