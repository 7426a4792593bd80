/*
 * Queues initialisation callbacks until poll(), which marks the service ready and makes the popup
 * due again before running each one.
 */
#include "platform/services/simulated_promo_service.h"

namespace truck {

void SimulatedPromoService::initialize(InitDone onDone) { pending_.push_back(std::move(onDone)); }

void SimulatedPromoService::poll() {
  if (pending_.empty()) return;
  // An initialisation requested inside a callback waits for the next poll().
  auto done = std::move(pending_);
  pending_.clear();
  for (auto& cb : done) {
    ready_ = true;
    shownSinceInit_ = false;
    if (cb) cb(true, std::string());
  }
}

void SimulatedPromoService::showPopupIfDue(PopupClosed onClosed) {
  if (!ready_ || shownSinceInit_ || runtime_.store().getInt("promoClick") != 0) return;
  showPopup(std::move(onClosed));
}

void SimulatedPromoService::showPopup(PopupClosed onClosed) {
  if (!ready_) {
    runtime_.log().line("PromoService: popup not shown before initialisation");
    return;
  }
  // A popup refused because another is open does not use up the due one.
  if (openPopup(std::move(onClosed))) shownSinceInit_ = true;
}

}  // namespace truck
