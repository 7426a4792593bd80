/*
 * Registers the advert components under the text names by which the type registry is to know them.
 */
#include "ads/banner.h"
#include "ads/reklam_interstitial.h"
#include "ads/reward_ad.h"
#include "platform/scene/runtime.h"

namespace truck {

// The advert components.
void registerAdsTypes(TypeRegistry& r) {
  r.add<RewardAD>("RewardAD");
  r.add<ReklamInterstitial>("ReklamInterstitial");
  r.add<banner>("banner");
}

}  // namespace truck
