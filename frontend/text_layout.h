// How the interface breaks a text into lines: at spaces and line breaks,
// each line no wider than the rectangle where a word allows, one font size
// apart. The painter draws what this lays out, and TextMetrics answers the
// same question without a window, for checks of the shipped scenes.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

struct ImFont;

namespace truck {

struct TextLine {
  const char* begin = nullptr;
  const char* end = nullptr;  // trailing spaces and the line break left out
  float width = 0.f;          // in the same units as the font size
};

// The lines of a text in a font at a size, wrapped to a width (a width
// under one font size counts as one font size).
void breakLines(ImFont& font, float pixels, std::string_view text, float width, std::vector<TextLine>& out);

// The interface's fonts, baked on the CPU into an atlas of their own.
class TextMetrics {
 public:
  TextMetrics();
  ~TextMetrics();
  TextMetrics(const TextMetrics&) = delete;
  TextMetrics& operator=(const TextMetrics&) = delete;

  // Widest line and total height of a text drawn at a size in a rectangle
  // of this width.
  Vec2 measure(std::string_view text, float pixels, float width) const;
  const std::string& typeface() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace truck
