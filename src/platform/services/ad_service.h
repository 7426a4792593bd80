// The advertising service the game talks to: initialise, consent, rewarded
// videos and interstitials. Callbacks run on the game thread, once each,
// when the advert closes; a caller that may be gone by then guards its
// callback with a Link to itself.
#pragma once
#include <functional>
#include <string>

#include "platform/scene/runtime.h"

namespace truck {

// What an advert overlay shows, for the front end to draw.
struct AdOverlay {
  enum class Kind { RewardedVideo, Interstitial };
  Kind kind = Kind::RewardedVideo;
  std::string advertiser;
  float elapsed = 0.f;   // seconds shown so far (real time)
  float duration = 0.f;  // seconds until it ends by itself
};

class AdService : public Service {
 public:
  // completed: the reward was earned; false when the video did not load or
  // was closed early.
  using RewardedClosed = std::function<void(bool completed, std::string advertiser)>;
  using InterstitialClosed = std::function<void(std::string advertiser)>;

  // The runtime's advert service: the simulated network unless one was set.
  static AdService& of(Runtime& rt);

  virtual void initialize() = 0;
  virtual bool isInitialized() const = 0;
  virtual void setUserConsent(bool granted) = 0;
  virtual bool userConsent() const = 0;
  virtual void showRewardedVideo(RewardedClosed onClosed) = 0;
  virtual void showInterstitial(InterstitialClosed onClosed) = 0;

  // The advert on screen now, or null; the front end draws it and offers a
  // close button that calls closeOverlay().
  virtual const AdOverlay* overlay() const { return nullptr; }
  virtual void closeOverlay() {}
};

}  // namespace truck
