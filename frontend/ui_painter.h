// Draws the scene's user interface with Dear ImGui's draw lists, each node
// at its RectTransform's place on the reference screen scaled into the
// window: pictures and coloured rectangles, texts centred in their
// rectangles (wrapped to their width), buttons tinted as the pointer moves
// over and presses them, switches, sliders and progress bars, input fields
// (which draw their own text and, while edited, a caret), the views of
// cameras drawing into a rectangle, and on top the advert and promotion
// overlays.
#pragma once
#include <string_view>
#include <vector>

#include "frontend/screen_mapping.h"
#include "frontend/text_layout.h"
#include "frontend/ui_tree.h"
#include "platform/core/math.h"

struct ImDrawList;
struct ImFont;

namespace truck {

class Runtime;
class SceneRenderer;
class TextureCache;
class TouchControls;
class UiFonts;
class UiInteraction;
struct OverlayView;

// A text's placement, for drawing and for tests that look for it.
struct TextPlacement {
  Vec2 topLeft{0.f}, bottomRight{0.f};  // window points around the lines drawn
  float pixels = 0.f;                   // font size in window points
};

class UiPainter {
 public:
  UiPainter(const UiFonts& fonts, TextureCache& textures, const SceneRenderer& renderer)
      : fonts_(fonts), textures_(textures), renderer_(renderer) {}

  void paint(ImDrawList& dl, const UiTree& tree, const ScreenMapping& map, const UiInteraction& ui,
             const OverlayView& overlay, double seconds);

  // The driving controls of a touch screen, over everything else.
  void paintTouchControls(ImDrawList& dl, const TouchControls& controls, const ScreenMapping& map) const;

  // Draws text centred in a window rectangle, wrapped to its width.
  TextPlacement drawText(ImDrawList& dl, Vec2 topLeft, Vec2 bottomRight, std::string_view text, float pixels,
                         Color color, bool centred = true) const;

 private:
  void paintItem(ImDrawList& dl, const UiItem& it, const ScreenMapping& map, const UiInteraction& ui,
                 double seconds);
  void paintOverlay(ImDrawList& dl, const OverlayView& o, const ScreenMapping& map, const UiInteraction& ui);
  void paintNotice(ImDrawList& dl, const std::string& text, const ScreenMapping& map);

  const UiFonts& fonts_;
  TextureCache& textures_;
  const SceneRenderer& renderer_;
  mutable std::vector<TextLine> lines_;  // kept between texts
};

}  // namespace truck
