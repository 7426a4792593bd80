#include "platform/services/scripted_ad_service.h"

namespace truck {

void ScriptedAdService::showRewardedVideo(RewardedClosed onClosed) {
  ++rewardedRequests_;
  if (outcome_ == Rewarded::Hold) {
    heldRewarded_.push_back(std::move(onClosed));
    return;
  }
  if (onClosed) onClosed(outcome_ == Rewarded::Complete, advertiser_);
}

void ScriptedAdService::showInterstitial(InterstitialClosed onClosed) {
  ++interstitialRequests_;
  if (!closeAtOnce_) {
    heldInterstitials_.push_back(std::move(onClosed));
    return;
  }
  if (onClosed) onClosed(advertiser_);
}

void ScriptedAdService::finishRewarded(bool completed) {
  // Taken out first: a callback may ask for another video.
  auto held = std::move(heldRewarded_);
  heldRewarded_.clear();
  for (auto& cb : held)
    if (cb) cb(completed, advertiser_);
}

void ScriptedAdService::closeInterstitials() {
  auto held = std::move(heldInterstitials_);
  heldInterstitials_.clear();
  for (auto& cb : held)
    if (cb) cb(advertiser_);
}

}  // namespace truck
