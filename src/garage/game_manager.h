// The garage screen's bookkeeping: the starting money of a new player, the
// money, driver, job and easter-egg texts, the lock icons of owned parts,
// the swap between the show and part cameras, and the scene buttons.
#pragma once
#include <string>
#include <vector>

#include "garage/node_list.h"
#include "platform/scene/game_script.h"
#include "platform/ui/text_label.h"

namespace truck {

class GameManager : public GameScript {
 public:
  std::vector<Link<TextLabel>> Money;  // every money text of the garage
  Link<TextLabel> easterEgg;           // collected easter eggs
  Link<SceneNode> CinematicCam;        // the show camera
  Link<SceneNode> ModifCam;            // the camera used while changing parts
  Link<TextLabel> DriverName;
  Link<TextLabel> Task;                // delivered career jobs
  NodeList exhaustLocks;               // lock icons of exhausts 1-4, at 0-3
  NodeList guardLocks;                 // guards 1-6, at 0-5
  NodeList hornLocks;                  // horns 1-3, at 0-2
  NodeList roofLocks;                  // roofs 1-7, at 0-6
  NodeList rimLocks;                   // rim sets 1-4, at 0-3

  // Starting money on the first run, and the game back at full speed.
  void awake() override;
  // Every text and lock icon from the store.
  void start() override;

  void checkMoney();           // "Total Money: $" and the purse on every money text
  void checkComplatedTask();   // "Completed Tasks: " and the delivered jobs
  // Hide the lock icon of each owned part of the category; never show one.
  void checkExhaustLock();
  void checkGuardLock();
  void checkHornLock();
  void checkRoofLock();
  void checkRimLock();
  void changeName(std::string driverName);  // stores the name as typed, shows it upper-cased
  void CamChange();                         // swaps the show and part cameras
  void changeScene(int x);                  // build index 0, 1 or 2; others do nothing
  void AdButton();                          // the money after an advert's reward

  void describe(Describer& d) override;

 private:
  void showDriverName();
};

}  // namespace truck
