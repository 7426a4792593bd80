// Career's drive manager: the shared fuel, money and refill logic with a
// one-second fuel save, plus the timed hint and the easter-egg advert.
#pragma once
#include "driving/drive_manager.h"

namespace truck {

class GameManagerCreer : public DriveManager {
 public:
  GameManagerCreer();

  void adWatchForEasterEgg();  // the egg advert's grant: 2000 money, game resumes
  void gorevUyariFalse();      // shows Cursor for 10 game seconds
  void describe(Describer& d) override;

 private:
  TimedRoutine hideCursorLater();
};

}  // namespace truck
