// The menu's truck panel: the price of the truck on show, and buying it
// with coins or playing it once owned.
#pragma once
#include "platform/ui/button.h"
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/ui/text_label.h"

namespace truck {

class Truck;
class TruckLoader;

class MenuTruckManager : public GameScript {
 public:
  Link<TruckLoader> truckLoader;   // the showroom loader; its lastTruck is on show
  Link<TextLabel> price;           // the price of the truck on show
  Link<Button> buy;                // offered while the truck is not owned
  Link<Button> play;               // offered once it is owned; its action is scene wiring
  Link<SceneNode> notEnoughMoney;  // shown when the purse is too small

  // Buy and the price while not owned, play once owned; price in "N0" + "$".
  void UpdateUI();
  // Pays the price from the coin purse and marks the truck owned; with too
  // few coins opens notEnoughMoney and changes nothing.
  void Buy();

  // The first time the panel is active.
  void start() override;
  void describe(Describer& d) override;

 private:
  Truck* shownTruck() const;
};

}  // namespace truck
