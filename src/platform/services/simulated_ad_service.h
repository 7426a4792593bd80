// The game's built-in advert network: a rewarded video is an overlay that
// plays for a few seconds and then closes with the reward earned, unless
// the player closes it early; an interstitial is an overlay the player
// closes, or that closes by itself after a while. Adverts count real time,
// so they run while the game is paused.
#pragma once
#include <optional>
#include <vector>

#include "platform/services/ad_service.h"

namespace truck {

class SimulatedAdService : public AdService {
 public:
  struct Settings {
    std::string advertiser = "SimulatedNetwork";
    float videoSeconds = 5.f;
    float interstitialSeconds = 5.f;
  };

  explicit SimulatedAdService(Runtime& rt) : SimulatedAdService(rt, Settings{}) {}
  SimulatedAdService(Runtime& rt, Settings s) : runtime_(rt), settings_(std::move(s)) {}

  Settings& settings() { return settings_; }

  // Ready from the next frame on, as if the network had loaded.
  void initialize() override;
  bool isInitialized() const override { return ready_; }
  void setUserConsent(bool granted) override { consent_ = granted; }
  bool userConsent() const override { return consent_; }
  // Without the network ready, or with an advert already on screen, the
  // video does not load: the callback says so in the next frame.
  void showRewardedVideo(RewardedClosed onClosed) override;
  // Without the network ready or over another advert, nothing shows.
  void showInterstitial(InterstitialClosed onClosed) override;

  const AdOverlay* overlay() const override { return showing_ ? &*showing_ : nullptr; }
  // Closing a video before its end forfeits the reward.
  void closeOverlay() override;

  void poll() override;

 private:
  void close(bool completed);
  Runtime& runtime_;
  Settings settings_;
  bool initializing_ = false, ready_ = false, consent_ = false;
  std::optional<AdOverlay> showing_;
  RewardedClosed onRewarded_;
  InterstitialClosed onInterstitial_;
  std::vector<RewardedClosed> failed_;  // refused videos, told next frame
};

}  // namespace truck
