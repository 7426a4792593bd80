// The game's built-in cross-promotion: initialisation succeeds in the next
// frame; the popup is due once per initialisation while the player has
// never opened the promoted app ("promoClick" is 0).
#pragma once
#include <vector>

#include "platform/services/promo_service.h"

namespace truck {

class SimulatedPromoService : public PromoService {
 public:
  explicit SimulatedPromoService(Runtime& rt) : PromoService(rt) {}

  void initialize(InitDone onDone) override;
  bool isInitialized() const override { return ready_; }
  void showPopupIfDue(PopupClosed onClosed) override;
  // Needs the service initialised; before that nothing shows.
  void showPopup(PopupClosed onClosed) override;

  void poll() override;

 private:
  std::vector<InitDone> pending_;
  bool ready_ = false;
  bool shownSinceInit_ = false;
};

}  // namespace truck
