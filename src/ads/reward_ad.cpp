/*
 * Turns the scene's calls into requests to the advert and promotion services, and their answers
 * into money, fuel, log lines and scene events. awake() starts the promotion service and start()
 * the advert service. AdReward() picks a completion method by kind, which runs when the service
 * answers; all three go through rewardEarned() first and grant nothing if it returns false. Money
 * and the promotion state are kept in the runtime's preference store.
 */
#include "ads/reward_ad.h"

#include "platform/services/ad_service.h"
#include "platform/services/promo_service.h"
#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

namespace {
// Added to the stored fuel: 30 becomes 80, and 70 becomes 120.
constexpr float kFuelReward = 50.f;
}  // namespace

// Callbacks may come after this component went with its scene: each holds a
// link to it and does nothing once it is gone.

void RewardAD::awake() {
  PromoService::of(runtime()).initialize([self = Link<RewardAD>(this)](bool success, std::string error) {
    if (self) self->InitializationComplete(success, std::move(error));
  });
}

void RewardAD::start() {
  AdService& ads = AdService::of(runtime());
  ads.initialize();
  ads.setUserConsent(true);
}

// The handler is chosen before the request and carried inside the callback. It can't be null
// there, because an unknown kind returns before any video is asked for.
void RewardAD::AdReward(int x) {
  void (RewardAD::*handler)(bool, std::string) = nullptr;
  switch (x) {
    case 1: handler = &RewardAD::CompleteMethod1500; break;
    case 2: handler = &RewardAD::CompleteMethod2000; break;
    case 3: handler = &RewardAD::CompleteMethodOverFuel; break;
    default: return;
  }
  AdService::of(runtime()).showRewardedVideo([self = Link<RewardAD>(this), handler](bool completed, std::string advertiser) {
    if (self) (self.get()->*handler)(completed, std::move(advertiser));
  });
}

void RewardAD::ADgecis() {
  AdService::of(runtime()).showInterstitial([self = Link<RewardAD>(this)](std::string advertiser) {
    if (self) self->InterstitialClosed(std::move(advertiser));
  });
}

void RewardAD::ShowPromo() {
  PromoService::of(runtime()).showPopupIfDue([self = Link<RewardAD>(this)](bool clicked, std::string name) {
    if (self) self->PopupClosed(clicked, std::move(name));
  });
}

void RewardAD::ForceShowPromo() {
  PromoService::of(runtime()).showPopup([self = Link<RewardAD>(this)](bool clicked, std::string name) {
    if (self) self->PopupClosed(clicked, std::move(name));
  });
}

// Fires the no-reward event itself, so a caller that gets false only has to return.
bool RewardAD::rewardEarned(bool completed, const std::string& advertiser, const Event& noReward) {
  Log& log = runtime().log();
  log.line("Fonksiyon çalışıyor");
  log.line("Closed rewarded from: " + advertiser + " -> Completed " + (completed ? "True" : "False"));
  if (!completed) {
    log.line("reklam yüklenmedi veya iptal edildi.");
    noReward.invoke();
  }
  return completed;
}

void RewardAD::addMoney(int amount) {
  PrefStore& store = runtime().store();
  store.setInt(keys::kTotalMoney, store.getInt(keys::kTotalMoney) + amount);
}

// The money is stored before the event fires, so a listener that refreshes a display reads the new
// total. Unlike the other two kinds, this one leaves the time scale alone.
void RewardAD::CompleteMethod1500(bool completed, std::string advertiser) {
  if (!rewardEarned(completed, advertiser, onNoReward1500)) return;
  addMoney(1500);
  runtime().log().line("ödül verildi sorun yok.");
  onReward1500.invoke();
}

void RewardAD::CompleteMethod2000(bool completed, std::string advertiser) {
  if (!rewardEarned(completed, advertiser, onNoReward2000)) return;
  addMoney(2000);
  // Time runs again before the event's listeners are called.
  runtime().setTimeScale(1.f);
  runtime().log().line("ödül verildi sorun yok.");
  onReward2000.invoke();
}

void RewardAD::CompleteMethodOverFuel(bool completed, std::string advertiser) {
  if (!rewardEarned(completed, advertiser, onNoRewardOverFuel)) return;
  // The sum starts from the stored fuel, not from the vehicle's own field. With no vehicle linked,
  // the remaining steps still run.
  PrefStore& store = runtime().store();
  // No cap: the tank may read above 100 after a refill over a full tank.
  if (targetVehicle) targetVehicle->fuel = store.getFloat(keys::kFuel) + kFuelReward;
  store.setInt(keys::kFuelControl, 0);
  // The empty tank stopped the game; the refill starts it again.
  runtime().setTimeScale(1.f);
  runtime().log().line("ödül verildi sorun yok.");
  onRewardOverFuel.invoke();
}

void RewardAD::InitializationComplete(bool success, std::string error) {
  Log& log = runtime().log();
  if (!success) {
    log.line(error);
    return;
  }
  PrefStore& store = runtime().store();
  // Stays 1 until PopupClosed() sets it back to 0.
  store.setInt(keys::kPromoSuccess, 1);
  log.line("Load Success");
  // A player who once opened the promoted app is not shown it again.
  if (store.getInt(keys::kPromoClick) != 0) return;
  // The counter alternates between successful starts: at 0 it becomes 1 and nothing is shown, at 1
  // it returns to 0 and the object appears. After a recorded click the early return above leaves
  // it untouched.
  const int promo = store.getInt(keys::kPromo);
  if (promo <= 0) {
    store.setInt(keys::kPromo, promo + 1);
    return;
  }
  store.setInt(keys::kPromo, 0);
  if (crossPromo) crossPromo->setActive(true);
}

void RewardAD::PopupClosed(bool imageClicked, std::string imageName) {
  runtime().log().line("Popup closed");
  runtime().store().setInt(keys::kPromoSuccess, 0);
  if (imageClicked) runtime().log().line("Image name " + imageName + " was clicked");
}

void RewardAD::InterstitialClosed(std::string advertiser) {
  runtime().log().line("Interstitial closed from: " + advertiser + " -> Resume Game ");
}

// The names tie scene data to these fields and operations. The service callbacks are not listed,
// since they are reached through the lambdas and the handler pointer instead.
void RewardAD::describe(Describer& d) {
  d.field("crossPromo", crossPromo)
      .field("targetVehicle", targetVehicle)
      .field("onReward1500", onReward1500)
      .field("onReward2000", onReward2000)
      .field("onRewardOverFuel", onRewardOverFuel)
      .field("onNoReward1500", onNoReward1500)
      .field("onNoReward2000", onNoReward2000)
      .field("onNoRewardOverFuel", onNoRewardOverFuel)
      .call("AdReward", &RewardAD::AdReward)
      .call("ADgecis", &RewardAD::ADgecis)
      .call("ShowPromo", &RewardAD::ShowPromo)
      .call("ForceShowPromo", &RewardAD::ForceShowPromo);
}

}  // namespace truck
