/*
 * Wraps text with ImGui's word wrap and measures the result without a window. breakLines() walks
 * the text once, and its lines point into the caller's characters, so they hold only while that
 * text lives. TextMetrics picks a bake for the size and runs the same function.
 */
#include "frontend/text_layout.h"

#include <imgui.h>

#include <algorithm>

#include "frontend/ui_fonts.h"

namespace truck {

void breakLines(ImFont& font, float pixels, std::string_view text, float width, std::vector<TextLine>& out) {
  out.clear();
  // Text at 30 from the 28 bake gives about 1.07.
  const float scale = pixels / font.FontSize;
  const float wrap = std::max(width, pixels);
  const char* end = text.data() + text.size();
  for (const char* s = text.data(); s < end;) {
    const char* e = font.CalcWordWrapPositionA(scale, s, end, wrap);
    // Where not one character fits, a byte is taken anyway, or the loop would never end.
    if (e == s) e = s + 1;
    const char* shown = e;
    while (shown > s && (shown[-1] == ' ' || shown[-1] == '\n')) --shown;
    out.push_back({s, shown, font.CalcTextSizeA(pixels, 1e9f, 0.f, s, shown).x});
    s = e;
    if (s < end && *s == '\n') ++s;
    while (s < end && *s == ' ') ++s;
  }
}

struct TextMetrics::Impl {
  ImFontAtlas atlas;
  UiFonts fonts;
  // Scratch space for measure(), mutable because that method is const.
  mutable std::vector<TextLine> lines;
};

TextMetrics::TextMetrics() : impl_(std::make_unique<Impl>()) {
  impl_->fonts.load(impl_->atlas);
  impl_->atlas.Build();
}

TextMetrics::~TextMetrics() = default;

Vec2 TextMetrics::measure(std::string_view text, float pixels, float width) const {
  ImFont* font = impl_->fonts.pick(pixels);
  if (!font || text.empty() || pixels <= 0.f) return Vec2(0.f);
  breakLines(*font, pixels, text, width, impl_->lines);
  float widest = 0.f;
  for (const TextLine& l : impl_->lines) widest = std::max(widest, l.width);
  return {widest, static_cast<float>(impl_->lines.size()) * pixels};
}

const std::string& TextMetrics::typeface() const { return impl_->fonts.typeface(); }

}  // namespace truck
