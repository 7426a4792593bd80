#include "platform/services/scripted_ad_service.h"

namespace truck {

bool ScriptedAdService::overlayOpen() const { return !heldRewarded_.empty() || !heldInterstitials_.empty(); }

void ScriptedAdService::showRewardedVideo(RewardedClosed onClosed) {
  ++rewardedRequests_;
  // As the game's own network: one advert on screen at a time; a video asked
  // for over another does not load, and is told so on the next poll.
  if (overlayOpen()) {
    refused_.push_back(std::move(onClosed));
    return;
  }
  if (outcome_ == Rewarded::Hold) {
    heldRewarded_.push_back(std::move(onClosed));
    return;
  }
  if (onClosed) onClosed(outcome_ == Rewarded::Complete, advertiser_);
}

void ScriptedAdService::showInterstitial(InterstitialClosed onClosed) {
  ++interstitialRequests_;
  if (overlayOpen()) return;  // nothing shows, nothing is told
  if (!closeAtOnce_) {
    heldInterstitials_.push_back(std::move(onClosed));
    return;
  }
  if (onClosed) onClosed(advertiser_);
}

void ScriptedAdService::poll() {
  auto refused = std::move(refused_);
  refused_.clear();
  for (auto& cb : refused)
    if (cb) cb(false, advertiser_);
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
