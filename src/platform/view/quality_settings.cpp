#include "platform/view/quality_settings.h"

#include <algorithm>

namespace truck {

QualitySettings::QualitySettings()
    : names_{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"}, level_(3) {}

QualitySettings& QualitySettings::of(Runtime& rt) {
  if (auto* q = rt.service<QualitySettings>()) return *q;
  return rt.setService(std::make_unique<QualitySettings>());
}

std::string QualitySettings::name(int level) const {
  if (level < 0 || level >= levelCount()) return {};
  return names_[static_cast<size_t>(level)];
}

void QualitySettings::setLevel(int level) { level_ = std::clamp(level, 0, std::max(0, levelCount() - 1)); }

void QualitySettings::setLevels(std::vector<std::string> names, int level) {
  if (names.empty()) return;
  names_ = std::move(names);
  setLevel(level);
}

}  // namespace truck
