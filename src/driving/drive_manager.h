// What career's and free drive's drive managers share: the truck's fuel
// restored when the scene is made and saved periodically, the money and fuel
// displays, the low-fuel warning and the empty-tank stop, the tow and advert
// refills, pause, mute and button sounds. GameManagerCreer and
// GameManagerFreeDrive differ only by their Mode and a few operations.
#pragma once
#include <string_view>
#include <vector>

#include "platform/media/audio_clip.h"
#include "platform/media/audio_listener.h"
#include "platform/media/audio_source.h"
#include "platform/scene/game_script.h"
#include "platform/scene/scene_node.h"
#include "platform/ui/text_label.h"
#include "platform/physics/vehicle_rig.h"

namespace truck {

class DriveManager : public GameScript {
 public:
  Link<VehicleRig> targetVehicle;       // the truck's rig; its tank is read and set
  Link<SceneNode> fuelCube;             // marker moved by konumAL
  Link<SceneNode> TırKonum;             // the place konumAL copies
  std::vector<Link<TextLabel>> moneyText;  // money displays
  Link<TextLabel> totalFuel;            // fuel display, on a scale of 400
  Link<SceneNode> lowFuelPanel;         // low-fuel warning
  Link<SceneNode> overFuelPanel;        // empty tank: the refill choices
  Link<SceneNode> TIR;                  // the truck's node, moved by tow and teleport
  Link<SceneNode> Cursor;               // career's timed hint
  Link<SceneNode> garagePoint;          // where the tow puts the truck
  Link<AudioListener> audioListener;    // muted by sesAcKapa
  Asset<AudioClip> buttonSound;         // button click
  Asset<AudioClip> endTaskEarnMoney;    // paid for a job
  Link<AudioSource> audioSource;        // the manager's own node's source, taken at start
  int fuelCountx = 0;                   // fuel as displayed: whole tank units x 4

  void awake() override;   // fuel start-up, then yakitkayit
  void start() override;   // checkMoney; takes the audio source

  TimedRoutine yakitkayit();  // saves and shows fuel every period; warns and stops
  void checkMoney();          // "Total Money: $" on the mode's money displays
  void konumAL();             // fuelCube to TırKonum's position
  void overFuelButton();      // tow to the garage point with 10 fuel
  // The advert grants. The advert that earns them is the scene's wiring:
  // these grant whenever they are called.
  void overFuelButtonAD();    // refill from empty
  void adForFuel();           // 50 more fuel, up to 100
  void AdButton();            // the mode's advert money, then the display
  void continueEasterEgg();   // resumes the game an egg paused
  void buttonClickSound();
  void endTaskEarnMoneyClickSound();
  void pauseGame(int i);      // 1 pauses, 2 resumes, others nothing
  void sesAcKapa(int x);      // non-zero mutes all game sound, 0 unmutes

 protected:
  // Where the twins differ.
  struct Mode {
    std::string_view firstRunFlag;  // first visit starts with 50 fuel
    float savePeriod;               // game seconds between fuel saves
    size_t moneyTexts;              // money displays checkMoney fills
    bool refillAddsToStored;        // advert refill: stored "Fuel" + 50, else 50
    bool topUpResumes;              // adForFuel also sets the time scale to 1
    int advertMoney;                // AdButton's grant; 0: display only
  };
  explicit DriveManager(const Mode& mode) : mode_(mode) {}

  // Describes the operations both twins have.
  void describeSharedOperations(Describer& d);
  // Adds to "totalMoney" in one read-modify-write.
  void addMoney(int amount);
  void moveTruckTo(const SceneNode& point);

 private:
  void saveFuel();  // one pass of yakitkayit
  void showFuel(int count);  // "Fuel Quantity: count / 400"
  const std::string& formatMoney();  // "Total Money: $...", in textBuffer_
  void setMoneyText(size_t i, const std::string& text);
  Mode mode_;
  std::string textBuffer_;  // the displays' texts are formatted here, without allocating each time
};

}  // namespace truck
