// The career's depot scanner and job lifecycle: parks the job point on the
// depot that matters, points the waypoint at it once a second, and views,
// takes, delivers and cancels jobs for the scene's buttons.
#pragma once
#include <string_view>
#include <vector>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"

namespace truck {

class SceneNode;
class PrefStore;
class Waypoint;
class taskManager;
class trailerManagerCreer;

class waypointManager : public GameScript {
 public:
  static constexpr int kDepotCount = 9;
  static constexpr float kNearDepot = 850.f;   // closer than this: the truck is at that depot
  static constexpr float kWaypointRange = 750.f;
  static constexpr float kJobPointLift = 100.f;  // how far the job point rises when a job is taken

  Link<SceneNode> Truck;                           // distances are measured from here
  Link<SceneNode> waypointUI;                      // on-screen waypoint display
  Link<SceneNode> endTaskUI;                       // delivery summary panel
  Link<Waypoint> waypointUIX;                      // optional: its goal follows the job
  Link<trailerManagerCreer> trailerManagerCreerX;  // optional: hitches the job trailer
  std::vector<Link<SceneNode>> gorev;              // the nine depots; only active ones are scanned
  std::vector<Link<SceneNode>> leaveArea;          // drop-off area of each depot
  float mesafe = 0;    // last distance below 850: to the depot the truck is at
  float mesafeAS = 0;  // last distance measured to any active depot
  Link<truck::taskManager> taskManager;            // the offer, its panels and the payout
  Link<SceneNode> openTask;                        // active-job panel
  Link<SceneNode> leaveTheTask;                    // cancel-job control
  Link<SceneNode> leaveTrailerText;                // hint at the destination's job point
  std::vector<Link<SceneNode>> trailers;           // career trailers; 0..3 hidden on cancel

  void start() override;
  void onEnable() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  void gorevGor();      // view job: a fresh offer
  void gorevAlBırak();  // take the offered job
  void gorevTeslim();   // deliver: pay, hide the trailer, scan again
  void gorevIptal();    // cancel: no pay, hide the trailers, scan again

  // The scanner: one pass a second of game time while the scene runs.
  TimedRoutine sayac();
  // One pass of the scanner.
  void scan();
  // A depot index kept in the store; anything outside 0..8 (an old or
  // damaged store) reads as depot 0.
  static int storedDepot(const PrefStore& store, std::string_view key);

  void describe(Describer& d) override;

 private:
  void restartScanner();
  // Back to the no-job look shared by delivery and cancellation.
  void showAllDepots();
  SceneNode* depot(int i) const;
  void fillJobTexts();
  void fillDistanceText();

  RoutineHandle scanner_;
};

}  // namespace truck
