// The trailer coupling: beside a parked trailer it shows the trailer button
// and records the trailer's name; the button hitches that trailer, and a
// second press drops it where it stands.
#pragma once
#include <string>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"

namespace truck {

class SceneNode;

class trailerManager : public GameScript {
 public:
  // Hitched trailers, set up coupled behind the truck.
  Link<SceneNode> tank, araba, bosDorse, kepce;
  Link<SceneNode> trailerButton;  // shown and hidden here, pressed by the player
  // Free-standing parked copies, one per hitched trailer.
  Link<SceneNode> tankClone, arabaClone, bosDorseClone, kepceClone;

  void start() override;
  void onEnable() override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  // The button's toggle: hitch with no trailer on, drop with one on.
  void trailerManagment();
  // Hitch the trailer "trailerName" names: its parked copy goes, the hitched one shows.
  void takeTheTrailer();
  // Drop it: the parked copy appears where the hitched one is, in its own rotation.
  void leaveTheTrailer();
  // The button watcher: once a second, the button shows while a trailer is hitched.
  TimedRoutine trailerControl();

  // The trailer name read by the last hitch or drop.
  const std::string& trailerName() const { return trailerName_; }

  void describe(Describer& d) override;

 private:
  struct Pair {
    SceneNode* hitched;
    SceneNode* parked;
  };
  // The hitched node and parked copy of a trailer name; false for no known name.
  bool select(const std::string& name, Pair& out) const;

  std::string trailerName_;
};

}  // namespace truck
