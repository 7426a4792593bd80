// The interface's fonts: one typeface baked at a few pixel sizes (Latin
// with the Turkish letters), so a label of any size is drawn from the
// nearest bake rather than stretched from a small one.
#pragma once
#include <string>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace truck {

class UiFonts {
 public:
  // Adds the bakes to the atlas; without the typeface on this machine the
  // atlas's built-in font stands in (and text looks coarser when large).
  void load(ImFontAtlas& atlas);
  // The bake to draw a text of this many window pixels with.
  ImFont* pick(float pixels) const;
  // The largest bake (3D texts).
  ImFont* largest() const { return fonts_.empty() ? nullptr : fonts_.back(); }
  const std::string& typeface() const { return typeface_; }

 private:
  std::vector<ImFont*> fonts_;  // rising sizes
  std::string typeface_;
};

}  // namespace truck
