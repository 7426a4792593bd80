// A promotion service for tests and scenarios that decides every outcome:
// initialisation succeeds or fails at once (or waits for the test), and the
// popup is due or not as told. The popup stays open until a test presses
// one of its buttons.
#pragma once
#include <optional>
#include <vector>

#include "platform/services/promo_service.h"

namespace truck {

class ScriptedPromoService : public PromoService {
 public:
  explicit ScriptedPromoService(Runtime& rt) : PromoService(rt) {}

  // true or false: initialisations end so at once; empty: they wait for
  // finishInit(). A failure carries initError().
  void setInitOutcome(std::optional<bool> success) { initOutcome_ = success; }
  void setInitError(std::string e) { initError_ = std::move(e); }
  const std::string& initError() const { return initError_; }
  void setPopupDue(bool due) { popupDue_ = due; }

  void initialize(InitDone onDone) override;
  bool isInitialized() const override { return initialized_; }
  void showPopupIfDue(PopupClosed onClosed) override;
  void showPopup(PopupClosed onClosed) override;

  // Ends the waiting initialisations, oldest first.
  void finishInit(bool success);

  int initializeCalls() const { return initializeCalls_; }
  int popupRequests() const { return popupRequests_; }

 private:
  void end(InitDone& cb, bool success);
  std::optional<bool> initOutcome_ = true;
  std::string initError_ = "Initialization failed";
  bool popupDue_ = true, initialized_ = false;
  int initializeCalls_ = 0, popupRequests_ = 0;
  std::vector<InitDone> held_;
};

}  // namespace truck
