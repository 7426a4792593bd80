/*
 * Turns the state of the advert and promotion services into a plain view: a panel rectangle, texts
 * and up to two buttons, laid out for the screen size passed in. The view is built afresh on each
 * call and keeps no link to the services. A click point goes through choiceAt to a choice, and
 * that choice's action goes to perform, which looks the service up again and tells it.
 */
#include "frontend/overlays.h"

#include <algorithm>
#include <cmath>

#include "platform/services/ad_service.h"
#include "platform/services/promo_service.h"

namespace truck {

OverlayView OverlayView::of(Runtime& rt, Vec2 screen) {
  OverlayView v;
  v.notice = rt.storeTrouble();
  // On a 1280x720 screen the panel is the full 640x360 with its corner at (320, 180); a 600 wide
  // screen narrows it to 540.
  const Vec2 size = glm::min(Vec2(640.f, 360.f), screen * 0.9f);
  v.panel = {(screen - size) * 0.5f, size};
  const Vec2 button{std::min(220.f, size.x * 0.4f), 56.f};
  const float row = v.panel.lo.y + 28.f;
  if (auto* ads = rt.service<AdService>(); ads && ads->overlay()) {
    const AdOverlay& ad = *ads->overlay();
    v.open = true;
    bool video = ad.kind == AdOverlay::Kind::RewardedVideo;
    v.title = video ? "Rewarded video" : "Advertisement";
    v.body = ad.advertiser.empty() ? std::string("An advert") : "An advert by " + ad.advertiser;
    float left = std::max(0.f, ad.duration - ad.elapsed);
    if (video) {
      // A video without a duration counts as complete, which also avoids a division by zero.
      v.progress = ad.duration > 0.f ? std::clamp(ad.elapsed / ad.duration, 0.f, 1.f) : 1.f;
      v.body += "\nReward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s";
    } else if (ad.duration > 0.f) {
      v.body += "\nCloses in " + std::to_string(static_cast<int>(std::ceil(left))) + " s";
    }
    v.choices[0] = {{{v.panel.centre().x - button.x * 0.5f, row}, button}, video ? "Close (no reward)" : "Close",
                    Action::CloseAdvert};
    v.choiceCount = 1;
    return v;
  }
  if (auto* promo = rt.service<PromoService>(); promo && promo->popupOpen()) {
    v.open = true;
    v.title = "More games";
    v.body = promo->campaign().imageName;
    std::replace(v.body.begin(), v.body.end(), '_', ' ');
    float gap = 24.f, cx = v.panel.centre().x;
    // With the centre at 640 and buttons 220 wide, Open spans 408 to 628 and Close 652 to 872.
    v.choices[0] = {{{cx - gap * 0.5f - button.x, row}, button}, "Open", Action::OpenApp};
    v.choices[1] = {{{cx + gap * 0.5f, row}, button}, "Close", Action::ClosePopup};
    v.choiceCount = 2;
  }
  return v;
}

const OverlayView::Choice* OverlayView::choiceAt(Vec2 p) const {
  // Entries past choiceCount are unset, so they are not tested; a closed view has none and gives
  // null.
  for (int i = 0; i < choiceCount; ++i)
    if (choices[i].area.contains(p)) return &choices[i];
  return nullptr;
}

void OverlayView::perform(Action a, Runtime& rt) {
  switch (a) {
    case Action::CloseAdvert:
      if (auto* ads = rt.service<AdService>()) ads->closeOverlay();
      break;
    case Action::OpenApp:
      if (auto* promo = rt.service<PromoService>()) promo->openApp();
      break;
    case Action::ClosePopup:
      if (auto* promo = rt.service<PromoService>()) promo->closePopup();
      break;
    case Action::None: break;
  }
}

}  // namespace truck
