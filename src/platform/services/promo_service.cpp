/*
 * Keeps the popup state shared by the promotion services: openPopup() stores the callback, and
 * openApp() or closePopup() ends the popup through closeWith(), which runs that callback.
 */
#include "platform/services/promo_service.h"

#include "platform/services/simulated_promo_service.h"

namespace truck {

PromoService& PromoService::of(Runtime& rt) {
  if (auto* p = rt.service<PromoService>()) return *p;
  // Stored in the runtime, so later calls find this same service.
  return rt.setService<PromoService>(std::make_unique<SimulatedPromoService>(rt));
}

bool PromoService::openPopup(PopupClosed onClosed) {
  if (popupOpen_) {
    runtime_.log().line("PromoService: a popup is already open");
    return false;
  }
  popupOpen_ = true;
  onClosed_ = std::move(onClosed);
  ++popupsShown_;
  return true;
}

bool PromoService::openApp() {
  if (!popupOpen_) return false;
  runtime_.store().setInt("promoClick", 1);
  runtime_.device().openUrl(campaign_.url);
  closeWith(true);
  return true;
}

bool PromoService::closePopup() {
  if (!popupOpen_) return false;
  closeWith(false);
  return true;
}

void PromoService::closeWith(bool clicked) {
  popupOpen_ = false;
  // Taken out first: the callback may open the next popup.
  PopupClosed cb = std::move(onClosed_);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly.
  onClosed_ = nullptr;
  if (cb) cb(clicked, clicked ? campaign_.imageName : std::string());
}

}  // namespace truck
