#include "frontend/ui_fonts.h"

#include <imgui.h>

#include <filesystem>

namespace truck {

namespace {

// Basic Latin, Latin-1 and Latin Extended-A (ğ, ı, İ, ş), general
// punctuation, and the currency signs.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2010, 0x205E, 0x20A0, 0x20CF, 0};
const float kSizes[] = {14.f, 20.f, 28.f, 40.f, 56.f, 80.f};

}  // namespace

void UiFonts::load(ImFontAtlas& atlas) {
  fonts_.clear();
  for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) continue;
    for (float px : kSizes) {
      ImFontConfig cfg;
      // Large bakes need no horizontal oversampling; it only widens the atlas.
      cfg.OversampleH = px <= 28.f ? 2 : 1;
      cfg.OversampleV = 1;
      if (ImFont* f = atlas.AddFontFromFileTTF(candidate, px, &cfg, kRanges)) fonts_.push_back(f);
    }
    if (!fonts_.empty()) {
      typeface_ = candidate;
      return;
    }
  }
  fonts_.push_back(atlas.AddFontDefault());
  typeface_ = "built-in";
}

ImFont* UiFonts::pick(float pixels) const {
  for (ImFont* f : fonts_)
    if (f->FontSize >= pixels * 0.9f) return f;
  return largest();
}

}  // namespace truck
