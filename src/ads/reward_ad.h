// The game's bridge to the advert and cross-promotion services: starts
// both, shows rewarded videos that grant money or fuel, shows
// interstitials, and shows the scene's cross-promotion object on every
// second successful start of the promotion service.
#pragma once
#include <string>

#include "platform/scene/event.h"
#include "platform/scene/game_script.h"
#include "platform/physics/vehicle_rig.h"

namespace truck {

class RewardAD : public GameScript {
 public:
  Link<SceneNode> crossPromo;       // shown by the promotion rule
  Link<VehicleRig> targetVehicle;   // the truck the fuel reward fills
  // What else the scene does when a video of a kind ends: once its reward is
  // granted (hide the panel that offered it, refresh a display), or when it
  // ended without one (closed early, or it did not load), so that a player
  // is never left with a stopped game and nothing to press.
  Event onReward1500, onReward2000, onRewardOverFuel;
  Event onNoReward1500, onNoReward2000, onNoRewardOverFuel;

  // Starts the promotion service.
  void awake() override;
  // Starts the advert service with consent granted.
  void start() override;

  // A rewarded video of kind 1 (+1500), 2 (+2000, game resumed) or 3 (50
  // fuel, game resumed); other kinds ask for nothing.
  void AdReward(int x);
  void ADgecis();         // an interstitial
  void ShowPromo();       // the promotion popup, if the service finds it due
  void ForceShowPromo();  // the promotion popup at once

  // Rewarded-video callbacks, one per kind.
  void CompleteMethod1500(bool completed, std::string advertiser);
  void CompleteMethod2000(bool completed, std::string advertiser);
  void CompleteMethodOverFuel(bool completed, std::string advertiser);
  // Service callbacks.
  void InitializationComplete(bool success, std::string error);
  void PopupClosed(bool imageClicked, std::string imageName);
  void InterstitialClosed(std::string advertiser);

  void describe(Describer& d) override;

 private:
  // The log lines every completion writes; false when nothing is granted.
  bool rewardEarned(bool completed, const std::string& advertiser, const Event& noReward);
  void addMoney(int amount);
};

}  // namespace truck
