// The more-apps panel of the main path: names shortened to 9 characters, no
// rewards for clicks.
#pragma once
#include "promo/more_apps_panel.h"

namespace truck {

class AppSystem : public MoreAppsPanel {
 public:
  static constexpr std::string_view kPath = "/truck/zarvik.php";
  static constexpr size_t kNameLimit = 9;

  AppSystem() : MoreAppsPanel(kPath, kNameLimit) {}
  void describe(Describer& d) override;
};

}  // namespace truck
