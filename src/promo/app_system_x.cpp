#include "promo/app_system_x.h"

#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

void AppSystemX::clickFinished() {
  PrefStore& store = runtime().store();
  int32_t paid = store.getInt(keys::kMoneyForDownload, 0);
  if (paid < kPaidClicks) {
    store.setInt(keys::kMoneyForDownload, paid + 1);
    store.setInt(keys::kTotalMoney, store.getInt(keys::kTotalMoney) + kReward);
    if (paidNotice) {
      paidNotice->setActive(true);
      noticeLeft_ = noticeSeconds;
    }
  }
  removeSpentMarkers();
}

void AppSystemX::removeSpentMarkers() {
  int64_t last = runtime().store().getInt(keys::kMoneyForDownload, 0);
  for (size_t i = 0; i < money.size() && static_cast<int64_t>(i) <= last; ++i)
    if (money[i]) scene().destroy(*money[i]);
}

void AppSystemX::update() {
  // No call to the panel's update: it has none, and the base one marks the
  // script as not updating, which would take it off the frame's list.
  if (noticeLeft_ <= 0.f) return;
  // Real time: the notice goes even while the game stands paused.
  noticeLeft_ -= runtime().unscaledDeltaTime();
  if (noticeLeft_ <= 0.f && paidNotice) paidNotice->setActive(false);
}

void AppSystemX::describe(Describer& d) {
  describeLinks(d);
  d.field("money", money).field("paidNotice", paidNotice).field("noticeSeconds", noticeSeconds);
  describeLists(d);
}

}  // namespace truck
