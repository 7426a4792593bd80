/*
 * Runs one advert at a time on a clock that poll() advances. initialize() only raises a flag,
 * which the next poll() turns into readiness. Videos that cannot show wait in failed_ for poll()
 * to report them, while a shown advert ends in close(), either through closeOverlay() or when its
 * time is up.
 */
#include "platform/services/simulated_ad_service.h"

namespace truck {

void SimulatedAdService::initialize() {
  if (!ready_) initializing_ = true;
}

void SimulatedAdService::showRewardedVideo(RewardedClosed onClosed) {
  if (!ready_ || showing_) {
    failed_.push_back(std::move(onClosed));
    return;
  }
  showing_ = AdOverlay{AdOverlay::Kind::RewardedVideo, settings_.advertiser, 0.f, settings_.videoSeconds};
  onRewarded_ = std::move(onClosed);
}

void SimulatedAdService::showInterstitial(InterstitialClosed onClosed) {
  if (!ready_ || showing_) return;
  showing_ = AdOverlay{AdOverlay::Kind::Interstitial, settings_.advertiser, 0.f, settings_.interstitialSeconds};
  onInterstitial_ = std::move(onClosed);
}

void SimulatedAdService::closeOverlay() {
  if (showing_) close(false);
}

void SimulatedAdService::close(bool completed) {
  // Needs an advert showing. The copy outlives the reset, which must come before the callback so
  // that a new advert can start there.
  AdOverlay shown = *showing_;
  showing_.reset();
  // Taken out first: a callback may ask for the next advert.
  if (shown.kind == AdOverlay::Kind::RewardedVideo) {
    RewardedClosed cb = std::move(onRewarded_);
    onRewarded_ = nullptr;
    if (cb) cb(completed, shown.advertiser);
  } else {
    InterstitialClosed cb = std::move(onInterstitial_);
    onInterstitial_ = nullptr;
    if (cb) cb(shown.advertiser);
  }
}

void SimulatedAdService::poll() {
  if (initializing_) {
    initializing_ = false;
    ready_ = true;
  }
  if (!failed_.empty()) {
    auto failed = std::move(failed_);
    failed_.clear();
    for (auto& cb : failed)
      if (cb) cb(false, settings_.advertiser);
  }
  if (showing_) {
    // At 0.5 s a frame, a 5 s video completes on its tenth poll.
    showing_->elapsed += runtime_.unscaledDeltaTime();
    if (showing_->elapsed >= showing_->duration) close(true);
  }
}

}  // namespace truck
