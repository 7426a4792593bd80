/*
 * Keeps a list of level names with two indexes into it, and turns an index into renderer settings
 * from a fixed six-row table. Stepping or restoring moves both indexes through choose, while
 * setLevel moves only the one in force. Every index is clamped before it is stored, so render()
 * and currentName() find a valid level.
 */
#include "platform/view/quality_settings.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace truck {

namespace {

// Very Low keeps a slow machine playable; High, the default, holds 60 frames
// a second in software rendering on two cores; the sun's shadows and
// multisampling come above it.
constexpr std::array<RenderQuality, 6> kLevels{{
    {0.5f, 0, 0.f, 400.f, 0, 0},
    {1.f, 0, 0.f, 700.f, 0, 1},
    {1.f, 0, 0.f, 1000.f, 0, 2},
    {1.f, 0, 0.f, 1500.f, 0, 2},
    {1.f, 2048, 80.f, 2200.f, 0, 2},
    {1.f, 4096, 140.f, 3000.f, 4, 2},
}};

}  // namespace

QualitySettings::QualitySettings()
    : names_{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"}, level_(3), chosen_(3) {}

QualitySettings& QualitySettings::of(Runtime& rt) {
  if (auto* q = rt.service<QualitySettings>()) return *q;
  return rt.setService(std::make_unique<QualitySettings>());
}

std::string QualitySettings::name(int level) const {
  if (level < 0 || level >= levelCount()) return {};
  return names_[static_cast<size_t>(level)];
}

int QualitySettings::levelNamed(std::string_view text) const {
  auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  // The lowest index wins, by name or number: a level named "2" at index 0 is found before index
  // 2. Numbers must match exactly, so "02" finds nothing.
  for (int i = 0; i < levelCount(); ++i)
    if (same(names_[static_cast<size_t>(i)], text) || std::to_string(i) == text) return i;
  return -1;
}

RenderQuality QualitySettings::render(int level) const {
  const int n = levelCount();
  level = std::clamp(level, 0, std::max(0, n - 1));
  const int table = static_cast<int>(kLevels.size());
  // Rounds to the nearest row and keeps both ends: with three names, levels 0, 1 and 2 take rows
  // 0, (5 + 1) / 2 = 3 and 5.
  int i = n == table || n <= 1 ? std::min(level, table - 1) : (level * (table - 1) + (n - 1) / 2) / (n - 1);
  return kLevels[static_cast<size_t>(std::clamp(i, 0, table - 1))];
}

void QualitySettings::setLevel(int level) { level_ = std::clamp(level, 0, std::max(0, levelCount() - 1)); }

void QualitySettings::choose(int level) {
  setLevel(level);
  chosen_ = level_;
}

void QualitySettings::restoreChosen(int level) { choose(level); }

void QualitySettings::setLevels(std::vector<std::string> names, int level) {
  if (names.empty()) return;
  names_ = std::move(names);
  setLevel(level);
  // Clamped on its own, not set to level: a choice of 5 becomes 2 under three names.
  chosen_ = std::clamp(chosen_, 0, levelCount() - 1);
}

}  // namespace truck
