// The cross-promotion service: initialised with a callback, it shows a
// popup of a promoted app when due or at once. From the popup the player
// opens the promoted app (which writes 1 under "promoClick" and opens its
// link) or closes it; either way the popup's closed callback runs once.
#pragma once
#include <functional>
#include <string>

#include "platform/scene/runtime.h"

namespace truck {

// The app the popup promotes.
struct PromoCampaign {
  std::string imageName = "more_trucks";
  std::string url = "market://details?id=com.example.moretrucks";
};

class PromoService : public Service {
 public:
  using InitDone = std::function<void(bool success, std::string error)>;
  using PopupClosed = std::function<void(bool imageClicked, std::string imageName)>;

  explicit PromoService(Runtime& rt) : runtime_(rt) {}

  // The runtime's promotion service: the simulated one unless one was set.
  static PromoService& of(Runtime& rt);

  virtual void initialize(InitDone onDone) = 0;
  virtual bool isInitialized() const = 0;
  // Shows the popup if the service finds it due; otherwise nothing happens
  // and the callback never runs.
  virtual void showPopupIfDue(PopupClosed onClosed) = 0;
  virtual void showPopup(PopupClosed onClosed) = 0;

  // The popup, for the front end to draw and for tests to act on.
  bool popupOpen() const { return popupOpen_; }
  const PromoCampaign& campaign() const { return campaign_; }
  void setCampaign(PromoCampaign c) { campaign_ = std::move(c); }
  // The popup's two buttons; false when no popup is open.
  bool openApp();
  bool closePopup();
  int popupsShown() const { return popupsShown_; }

 protected:
  // Opens the popup unless one is open already (then false, and the
  // callback is dropped).
  bool openPopup(PopupClosed onClosed);
  Runtime& runtime_;

 private:
  void closeWith(bool clicked);
  PromoCampaign campaign_;
  PopupClosed onClosed_;
  bool popupOpen_ = false;
  int popupsShown_ = 0;
};

}  // namespace truck
