// An advert service for tests and scenarios that decides every outcome:
// rewarded videos complete or abort at once, or wait until the test ends
// them; interstitials close at once or when told. A held advert is on
// screen: as on the game's own network, a second one asked for meanwhile is
// refused. It records every call.
#pragma once
#include <vector>

#include "platform/services/ad_service.h"

namespace truck {

class ScriptedAdService : public AdService {
 public:
  enum class Rewarded { Complete, Abort, Hold };

  explicit ScriptedAdService(Rewarded outcome = Rewarded::Complete) : outcome_(outcome) {}

  // How the next rewarded videos end.
  void setRewardedOutcome(Rewarded o) { outcome_ = o; }
  Rewarded rewardedOutcome() const { return outcome_; }
  // Whether interstitials close at once (else at closeInterstitials()).
  void setInterstitialsCloseAtOnce(bool on) { closeAtOnce_ = on; }
  void setAdvertiser(std::string name) { advertiser_ = std::move(name); }

  void initialize() override { ++initializeCalls_; }
  bool isInitialized() const override { return initializeCalls_ > 0; }
  void setUserConsent(bool granted) override {
    consent_ = granted;
    ++consentCalls_;
  }
  bool userConsent() const override { return consent_; }
  void showRewardedVideo(RewardedClosed onClosed) override;
  void showInterstitial(InterstitialClosed onClosed) override;

  // Tells the videos refused since the last poll that they did not load.
  void poll() override;

  // Ends the held video with this outcome.
  void finishRewarded(bool completed);
  void closeInterstitials();

  int initializeCalls() const { return initializeCalls_; }
  int consentCalls() const { return consentCalls_; }
  int rewardedRequests() const { return rewardedRequests_; }
  int interstitialRequests() const { return interstitialRequests_; }
  size_t heldRewarded() const { return heldRewarded_.size(); }
  size_t heldInterstitials() const { return heldInterstitials_.size(); }
  bool overlayOpen() const;

 private:
  Rewarded outcome_;
  bool closeAtOnce_ = true, consent_ = false;
  std::string advertiser_ = "TestNetwork";
  int initializeCalls_ = 0, consentCalls_ = 0, rewardedRequests_ = 0, interstitialRequests_ = 0;
  std::vector<RewardedClosed> heldRewarded_;
  std::vector<InterstitialClosed> heldInterstitials_;
  std::vector<RewardedClosed> refused_;
};

}  // namespace truck
