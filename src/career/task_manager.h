// The career's job offer: draws a destination, weight and pay at the depot
// the truck is at, and pays a delivered job into the shared purse.
#pragma once
#include <string>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"

namespace truck {

class SceneNode;
class TextLabel;
class waypointManager;

class taskManager : public GameScript {
 public:
  Link<SceneNode> taskUI;                               // offer panel, shown by the scanner
  Link<TextLabel> taskTones, taskProfit, taskDistance;  // offer texts
  Link<TextLabel> endTones, endProfit, endDistance;     // delivery summary texts
  Link<TextLabel> xtaskTones, xtaskProfit, xtaskDistance;  // active-job texts, filled by the scanner
  int itaskTones = 0;        // weight of the current offer, 20..49
  int itaskProfit = 0;       // base pay of the current offer, 2000..3099
  float itaskDistance = 0;   // depot to destination, straight line
  Link<truck::waypointManager> waypointManager;        // holds the depot list
  int random = 0;            // destination depot of the current offer, 0..8

  // A new offer; while a job runs, pays that job instead.
  void taskCreator();
  // Summary texts and payout of the current offer.
  void endTask();

  // What the payout adds: pay, 10 a ton, and a tenth of the distance cut to
  // a whole number.
  static int earnings(int profit, int tones, float distance);
  // A distance as the panels show it: one decimal and "m".
  std::string distanceText(float d) const;

  void describe(Describer& d) override;
};

}  // namespace truck
