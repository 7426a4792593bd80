/*
 * Ends initialisations at once or holds their callbacks until finishInit(), and counts popup
 * requests even when no popup opens.
 */
#include "platform/services/scripted_promo_service.h"

namespace truck {

void ScriptedPromoService::end(InitDone& cb, bool success) {
  if (success) initialized_ = true;
  if (cb) cb(success, success ? std::string() : initError_);
}

void ScriptedPromoService::initialize(InitDone onDone) {
  ++initializeCalls_;
  if (!initOutcome_) {
    held_.push_back(std::move(onDone));
    return;
  }
  end(onDone, *initOutcome_);
}

void ScriptedPromoService::finishInit(bool success) {
  // Taken out first, so an initialize() call made in a callback cannot grow the list being walked.
  auto held = std::move(held_);
  held_.clear();
  for (auto& cb : held) end(cb, success);
}

void ScriptedPromoService::showPopupIfDue(PopupClosed onClosed) {
  ++popupRequests_;
  if (popupDue_) openPopup(std::move(onClosed));
}

void ScriptedPromoService::showPopup(PopupClosed onClosed) {
  ++popupRequests_;
  openPopup(std::move(onClosed));
}

}  // namespace truck
