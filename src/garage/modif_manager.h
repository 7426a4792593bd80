// The garage's part catalogue: previews any part of the five categories
// (exhausts, front guards, horns, roofs, rim sets) on the truck, buys the
// previewed part of the open category for 5000, fits it, and keeps the
// number-plate text. Ownership and fitted parts live in the store.
#pragma once
#include <string>
#include <vector>

#include "garage/node_list.h"
#include "platform/scene/game_script.h"
#include "platform/ui/text_label.h"

namespace truck {

class GameManager;

class modifManager : public GameScript {
 public:
  static constexpr int kPartPrice = 5000;

  Link<GameManager> gameManager;  // lock icons and money texts, refreshed after a purchase
  NodeList exhaust, guard, horn, roof;  // each category's parts on the truck, by index
  NodeList rim0, rim1, rim2, rim3, rim4, rim5;  // rim sets 0-5, four wheels each
  std::vector<Link<TextLabel>> plateText;       // every number plate on the truck
  NodeList buyButtons;     // by category slot: exhaust 0, guard 1, horn 2, rim 3, roof 4
  NodeList selectButtons;  // same slots; shown while the previewed part is owned
  Link<SceneNode> notEnoughtPanel;  // shown when the money does not cover a part
  // The open one decides what a purchase buys.
  Link<SceneNode> exhaustPanel, guardPanel, hornPanel, rimPanel, roofPanel;

  // Fitted parts on the truck, and the stored plate on the first plate.
  void start() override;

  // Preview part c on the truck and show its buy or select button.
  void callModifExh(int c);
  void callModifGua(int c);
  void callModifHor(int c);
  void callModifRoo(int c);
  void callModifRim(int c);
  // The fitted part of every category.
  void callModifAll();
  // Fit the category's previewed part and mark it owned.
  void saveExhaustMet();
  void saveGuardMet();
  void saveHornMet();
  void saveRoofMet();
  void saveRimMet();
  // Buy and fit the previewed part of the open category.
  void buyModifPart();
  // Store the plate as typed and show it upper-cased on every plate.
  void changePlate(std::string plateTextx);

  void describe(Describer& d) override;

 private:
  struct Category;
  static const Category kExhaust, kGuard, kHorn, kRoof, kRim;

  // parts: the category's list, or null for the rim sets.
  void preview(const Category& cat, const NodeList* parts, int c);
  void showRimSet(int set);
  bool owned(const Category& cat, int c) const;
  void fit(const Category& cat);
  void refreshLocks(const Category& cat);
  void hideButtons(int slot);
};

}  // namespace truck
