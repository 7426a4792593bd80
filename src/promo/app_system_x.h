// The more-apps popup: names shortened to 30 characters, and each of the
// first four store-link clicks pays 1000 into "totalMoney"; markers show the
// rewards left and are removed from the front as they are used, and a
// notice ("+1000") shows for a moment after each paid click.
#pragma once
#include <vector>

#include "promo/more_apps_panel.h"

namespace truck {

class AppSystemX : public MoreAppsPanel {
 public:
  static constexpr std::string_view kPath = "/truck/popup/zarvik.php";
  static constexpr size_t kNameLimit = 30;
  static constexpr int kPaidClicks = 4;
  static constexpr int kReward = 1000;

  std::vector<Link<SceneNode>> money;  // reward markers, front first
  Link<SceneNode> paidNotice;          // shown for a moment after a paid click
  float noticeSeconds = 1.5f;          // how long, in real seconds


  AppSystemX() : MoreAppsPanel(kPath, kNameLimit) {}

  // Destroys money[0] to money["moneyForDownload"], both included.
  void removeSpentMarkers();
  void describe(Describer& d) override;
  void update() override;

 protected:
  void panelStarted() override { removeSpentMarkers(); }
  // Pays while paid clicks are left, then removes the markers spent.
  void clickFinished() override;

 private:
  float noticeLeft_ = 0.f;
};

}  // namespace truck
