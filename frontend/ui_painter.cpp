/*
 * Turns one frame's list of interface items into ImGui draw commands. Painting runs through the
 * items in list order, so a later item covers an earlier one; each rectangle goes from the
 * reference screen to window points through the ScreenMapping before anything is drawn. Text of
 * all kinds ends in the same drawing routine, which breaks it into lines in a scratch vector kept
 * by the painter. The tree must have been collected beforehand and must stay unchanged while it is
 * painted, because items refer to their clips by index and to their widgets by pointer.
 */
#include "frontend/ui_painter.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "frontend/overlays.h"
#include "frontend/touch_controls.h"
#include "frontend/scene_renderer.h"
#include "frontend/text_layout.h"
#include "frontend/textures.h"
#include "frontend/ui_fonts.h"
#include "frontend/ui_interaction.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_label.h"
#include "platform/ui/toggle.h"

namespace truck {

namespace {

ImU32 rgba(Color c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w)); }
ImVec2 im(Vec2 v) { return ImVec2(v.x, v.y); }
// The id is widened to pointer size first, so the cast to a pointer-like type does not go between
// integers and pointers of different widths.
ImTextureID texId(unsigned id) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id)); }

// A button's tint as the pointer works it.
Color buttonTint(const UiItem& it, const UiInteraction& ui) {
  // The order of the tests decides the look: a button that can't be pressed stays faded even under
  // the pointer, and a pressed one keeps its darker tint although it is usually hovered too.
  if (!it.button->canPress()) return {0.78f, 0.78f, 0.78f, 0.5f};
  if (ui.pressed() == it.node) return {0.78f, 0.78f, 0.78f, 1.f};
  if (ui.hovered() == it.node) return {0.96f, 0.96f, 0.96f, 1.f};
  return Color(1.f);
}

const Color kTrack{0.16f, 0.18f, 0.22f, 0.9f};
const Color kFill{0.25f, 0.72f, 0.35f, 1.f};
const Color kKnob{0.95f, 0.95f, 0.95f, 1.f};
const Color kFieldBack{0.97f, 0.97f, 0.97f, 1.f};
const Color kFieldText{0.08f, 0.08f, 0.1f, 1.f};
const Color kBorder{0.35f, 0.38f, 0.45f, 1.f};

}  // namespace

// Lays the lines out one font size apart and returns the box around them. Centred text is centred
// as a block; otherwise the first line is centred in the height, starts at the left edge, and
// further lines run on below it. In a rectangle 100 high with three lines of 20, the first line
// starts at 20 when centred, (100 - 60) / 2, and at 40 when not, (100 - 20) / 2.
TextPlacement UiPainter::drawText(ImDrawList& dl, Vec2 tl, Vec2 br, std::string_view text, float pixels, Color color,
                                  bool centred) const {
  TextPlacement out;
  out.pixels = pixels;
  ImFont* font = fonts_.pick(pixels);
  // With nothing to draw, the placement shrinks to the middle point of the rectangle, so a caller
  // that needs the left edge for empty text must take it from its own rectangle.
  if (!font || text.empty() || pixels <= 0.f) {
    out.topLeft = out.bottomRight = (tl + br) * 0.5f;
    return out;
  }
  // The shared vector saves an allocation per text. It also means one painter can't lay out two
  // texts at the same time, even though this method is const.
  std::vector<TextLine>& lines = lines_;
  breakLines(*font, pixels, text, br.x - tl.x, lines);
  const float height = static_cast<float>(lines.size()) * pixels;
  float y = centred ? (tl.y + br.y - height) * 0.5f : (tl.y + br.y - pixels) * 0.5f;
  out.topLeft = {br.x, y};
  out.bottomRight = {tl.x, y + height};
  const ImU32 col = rgba(color);
  for (const TextLine& l : lines) {
    float x = centred ? (tl.x + br.x - l.width) * 0.5f : tl.x;
    // Glyphs start on whole points to stay sharp, while the returned placement keeps the unrounded
    // position.
    dl.AddText(font, pixels, ImVec2(std::floor(x), std::floor(y)), col, l.begin, l.end);
    out.topLeft.x = std::min(out.topLeft.x, x);
    out.bottomRight.x = std::max(out.bottomRight.x, x + l.width);
    y += pixels;
  }
  return out;
}

void UiPainter::paint(ImDrawList& dl, const UiTree& tree, const ScreenMapping& map, const UiInteraction& ui,
                      const OverlayView& overlay, double seconds) {
  // Nothing of the interface spills into the bars beside the screen.
  Vec2 stl, sbr;
  map.rectToWindow({0.f, 0.f}, map.reference, stl, sbr);
  // Passing false replaces whatever clip was in force; the narrower clips pushed further on pass
  // true and so are cut to this one.
  dl.PushClipRect(im(stl), im(sbr), false);
  // An item's index is worked out from its address, which holds because the items lie in one
  // vector. A modalStart of -1 matches no index, so without a modal panel nothing is dimmed;
  // otherwise the shade goes in just before the panel's first item.
  for (const UiItem& it : tree.items) {
    // What lies under a shown modal panel is dimmed: it takes no clicks.
    if (&it - tree.items.data() == tree.modalStart) dl.AddRectFilled(im(stl), im(sbr), rgba({0.f, 0.f, 0.f, 0.45f}));
    if (it.clip >= 0) {
      // Nested scroll views were already intersected when the tree was collected, so one push per
      // item is enough.
      const UiRect& c = tree.clips[static_cast<size_t>(it.clip)];
      Vec2 ctl, cbr;
      map.rectToWindow(c.lo, c.size, ctl, cbr);
      dl.PushClipRect(im(ctl), im(cbr), true);
    }
    paintItem(dl, it, map, ui, seconds);
    if (it.clip >= 0) dl.PopClipRect();
  }
  // The overlay and then the notice come after the items, which puts the notice on top even of an
  // open overlay.
  if (overlay.open) paintOverlay(dl, overlay, map, ui);
  if (!overlay.notice.empty()) paintNotice(dl, overlay.notice, map);
  dl.PopClipRect();
}

// Draws the parts of one item from back to front: picture, camera view, toggle, slider, input
// field, label. One node may carry several of them, so the order of these blocks is what keeps a
// label readable over its button's picture.
void UiPainter::paintItem(ImDrawList& dl, const UiItem& it, const ScreenMapping& map, const UiInteraction& ui,
                          double seconds) {
  Vec2 tl, br;
  map.rectToWindow(it.area.lo, it.area.size, tl, br);
  // A rectangle with no width or height is skipped whole, including its label.
  if (br.x - tl.x <= 0.f || br.y - tl.y <= 0.f) return;
  const float h = br.y - tl.y, w = br.x - tl.x;

  if (it.image) {
    // The tint multiplies the picture's colour: a channel of 0.5 on a pressed button becomes 0.5 *
    // 0.78 = 0.39. A button without a picture therefore shows no tint.
    Color c = it.image->color * (it.button ? buttonTint(it, ui) : Color(1.f));
    unsigned tex = 0;
    // A texture made in code (a downloaded icon) shows instead of the file.
    if (it.image->texture) tex = textures_.texture(*it.image->texture);
    else if (it.image->sprite) tex = textures_.picture(*it.image->sprite.data);
    // A texture id of 0 stands for no picture, and the rectangle is then filled with the plain
    // colour.
    if (tex) dl.AddImage(texId(tex), im(tl), im(br), ImVec2(0, 0), ImVec2(1, 1), rgba(c));
    else dl.AddRectFilled(im(tl), im(br), rgba(c));
  }
  // A camera drawing into this rectangle: its view, rows bottom first.
  if (unsigned view = renderer_.targetTexture(*it.rect))
    dl.AddImage(texId(view), im(tl), im(br), ImVec2(0, 1), ImVec2(1, 0));

  if (it.toggle) {
    // A check box at the left, as tall as the rectangle allows.
    float side = std::min(h, w) * 0.8f;
    // The left inset is taken from the height, so the gap equals the one above and below. With h =
    // 40 and w = 200 the box is 32 wide and sits 4 from the left and the top.
    Vec2 bt{tl.x + (h - side) * 0.5f, tl.y + (h - side) * 0.5f};
    Vec2 bb = bt + Vec2(side);
    float alpha = it.toggle->interactable ? 1.f : 0.5f;
    bool over = ui.hovered() == it.node;
    dl.AddRectFilled(im(bt), im(bb), rgba(it.toggle->isOn ? Color(kFill.x, kFill.y, kFill.z, alpha)
                                                          : Color(kFieldBack.x, kFieldBack.y, kFieldBack.z, alpha)),
                     side * 0.18f);
    dl.AddRect(im(bt), im(bb), rgba(over ? Color(1.f) : kBorder), side * 0.18f, 0, std::max(1.f, side * 0.06f));
    if (it.toggle->isOn) {
      ImVec2 tick[3] = {ImVec2(bt.x + side * 0.22f, bt.y + side * 0.52f), ImVec2(bt.x + side * 0.42f, bt.y + side * 0.72f),
                        ImVec2(bt.x + side * 0.78f, bt.y + side * 0.3f)};
      dl.AddPolyline(tick, 3, rgba(Color(1.f, 1.f, 1.f, alpha)), 0, std::max(1.5f, side * 0.12f));
    }
  }

  if (it.slider) {
    const Slider& s = *it.slider;
    float t = std::clamp(s.normalizedValue(), 0.f, 1.f);
    if (s.interactable) {
      // A bar with a knob to take hold of.
      float th = std::max(3.f, h * 0.3f);
      // The bar is inset by half the height at both ends so that the knob stays inside the
      // rectangle at 0 and at 1. With tl.x = 0, w = 200 and h = 20 it runs from 10 to 190, and t =
      // 0.25 puts the knob at 55; its radius is 8, or 9 while held.
      Vec2 a{tl.x + h * 0.5f, (tl.y + br.y - th) * 0.5f}, b{br.x - h * 0.5f, a.y + th};
      // A picture on the same node serves as the track, so none is drawn over it.
      if (!it.image) dl.AddRectFilled(im(a), im(b), rgba(kTrack), th * 0.5f);
      float x = a.x + (b.x - a.x) * t;
      dl.AddRectFilled(im(a), ImVec2(x, b.y), rgba(kFill), th * 0.5f);
      bool held = ui.pressed() == it.node;
      dl.AddCircleFilled(ImVec2(x, (tl.y + br.y) * 0.5f), h * (held ? 0.45f : 0.4f), rgba(kKnob));
      dl.AddCircle(ImVec2(x, (tl.y + br.y) * 0.5f), h * (held ? 0.45f : 0.4f), rgba(kBorder), 0, 1.5f);
    } else {
      // A progress bar filling its whole rectangle.
      float r = std::min(h * 0.5f, 8.f * map.scale);
      if (!it.image) dl.AddRectFilled(im(tl), im(br), rgba(kTrack), r);
      if (t > 0.f) dl.AddRectFilled(im(tl), ImVec2(tl.x + w * t, br.y), rgba(kFill), r);
    }
  }

  if (it.input) {
    bool edited = ui.editing() == it.input;
    if (!it.image) {
      dl.AddRectFilled(im(tl), im(br), rgba(kFieldBack), h * 0.12f);
      dl.AddRect(im(tl), im(br), rgba(edited ? kFill : kBorder), h * 0.12f, 0, edited ? 2.f : 1.f);
    } else if (edited) {
      dl.AddRect(im(tl), im(br), rgba(kFill), h * 0.12f, 0, 2.f);
    }
    // While the field is edited, the text being typed comes from the interaction, not from the
    // field.
    const std::string& text = edited ? ui.editText() : it.input->text;
    // Text takes 55% of the field's height, capped at 28 reference units: at scale 1 a field 40
    // high gets 22, one 80 high gets 28 instead of 44.
    float px = std::min(h * 0.55f, 28.f * map.scale);
    Vec2 ptl{tl.x + h * 0.25f, tl.y}, pbr{br.x - h * 0.25f, br.y};
    dl.PushClipRect(im(ptl), im(pbr), true);
    TextPlacement p = drawText(dl, ptl, pbr, text, px, it.input->interactable ? kFieldText : kBorder, false);
    // The caret blinks once a second, shown for the first 0.6 of it: drawn at 12.3 seconds, hidden
    // at 12.7.
    if (edited && std::fmod(seconds, 1.0) < 0.6) {
      // Empty text reports the middle of the rectangle as its placement, which would put the caret
      // there; it goes to the left padding instead.
      float x = text.empty() ? ptl.x : p.bottomRight.x + 1.f;
      dl.AddLine(ImVec2(x, tl.y + h * 0.2f), ImVec2(x, br.y - h * 0.2f), rgba(kFieldText), std::max(1.f, map.scale));
    }
    dl.PopClipRect();
  }

  if (it.label && !it.label->text.empty()) {
    drawText(dl, tl, br, it.label->text, static_cast<float>(it.label->fontSize) * map.scale, it.label->color);
  }
}

void UiPainter::paintNotice(ImDrawList& dl, const std::string& text, const ScreenMapping& map) {
  const float band = 64.f;
  Vec2 tl, br;
  // Reference rectangles are given by their bottom-left corner with y pointing up, so this is the
  // top of the screen: on a reference 720 high the band covers 656 to 720.
  map.rectToWindow({0.f, map.reference.y - band}, {map.reference.x, band}, tl, br);
  dl.AddRectFilled(im(tl), im(br), rgba({0.55f, 0.08f, 0.08f, 0.92f}));
  const float s = map.scale;
  drawText(dl, {tl.x + 16.f * s, tl.y}, {br.x - 16.f * s, br.y}, text, 20.f * s, Color(1.f));
}

void UiPainter::paintOverlay(ImDrawList& dl, const OverlayView& o, const ScreenMapping& map, const UiInteraction& ui) {
  Vec2 stl, sbr;
  map.rectToWindow({0.f, 0.f}, map.reference, stl, sbr);
  dl.AddRectFilled(im(stl), im(sbr), rgba({0.f, 0.f, 0.f, 0.72f}));
  Vec2 tl, br;
  map.rectToWindow(o.panel.lo, o.panel.size, tl, br);
  const float s = map.scale;
  dl.AddRectFilled(im(tl), im(br), rgba({0.13f, 0.15f, 0.2f, 1.f}), 14.f * s);
  dl.AddRect(im(tl), im(br), rgba({0.95f, 0.75f, 0.2f, 1.f}), 14.f * s, 0, 3.f * s);
  // Offsets inside the panel are measured down from its top edge in window points, hence the
  // factor s on each; title, body and progress bar share this fixed layout.
  drawText(dl, {tl.x, tl.y + 20.f * s}, {br.x, tl.y + 80.f * s}, o.title, 40.f * s, {0.95f, 0.75f, 0.2f, 1.f});
  drawText(dl, {tl.x + 20.f * s, tl.y + 90.f * s}, {br.x - 20.f * s, tl.y + 210.f * s}, o.body, 26.f * s, Color(1.f));
  // A negative progress means there is no bar to show; 0.5 fills half the track.
  if (o.progress >= 0.f) {
    Vec2 a{tl.x + 60.f * s, tl.y + 225.f * s}, b{br.x - 60.f * s, tl.y + 243.f * s};
    dl.AddRectFilled(im(a), im(b), rgba(kTrack), 9.f * s);
    dl.AddRectFilled(im(a), ImVec2(a.x + (b.x - a.x) * o.progress, b.y), rgba(kFill), 9.f * s);
  }
  for (int i = 0; i < o.choiceCount; ++i) {
    const auto& c = o.choices[i];
    Vec2 ctl, cbr;
    map.rectToWindow(c.area.lo, c.area.size, ctl, cbr);
    // Hovering is tested on the reference screen, where both the choice's area and the pointer
    // lie, not with the window corners used for drawing.
    bool over = c.area.contains(ui.pointer());
    dl.AddRectFilled(im(ctl), im(cbr), rgba(over ? Color(0.3f, 0.5f, 0.9f, 1.f) : Color(0.22f, 0.4f, 0.78f, 1.f)),
                     8.f * s);
    drawText(dl, ctl, cbr, c.label, 24.f * s, Color(1.f));
  }
}

void UiPainter::paintTouchControls(ImDrawList& dl, const TouchControls& controls, const ScreenMapping& map) const {
  for (const TouchControls::Control& c : controls.controls()) {
    Vec2 tl, br;
    map.rectToWindow(c.area.lo, c.area.size, tl, br);
    const bool held = controls.held(c);
    const float round = 0.18f * (br.x - tl.x);
    // See-through, so the road stays visible beneath a thumb.
    dl.AddRectFilled(im(tl), im(br), rgba(held ? Color(1.f, 0.8f, 0.2f, 0.55f) : Color(0.1f, 0.12f, 0.15f, 0.35f)), round);
    dl.AddRect(im(tl), im(br), rgba(Color(1.f, 1.f, 1.f, held ? 0.9f : 0.6f)), round, 0, 2.f * map.scale);
    const Vec2 mid = (tl + br) * 0.5f;
    const float arrow = 0.3f * (br.x - tl.x);
    if (c.key == "a" || c.key == "d") {
      const float dir = c.key == "a" ? -1.f : 1.f;
      // The tip lies on the side dir points to, and the back edge 0.6 of that distance on the
      // other. On a control 100 wide, arrow is 30: the tip is 30 from the middle, the back edge 18
      // behind it and 60 tall.
      dl.AddTriangleFilled(ImVec2(mid.x + dir * arrow, mid.y), ImVec2(mid.x - dir * arrow * 0.6f, mid.y - arrow),
                           ImVec2(mid.x - dir * arrow * 0.6f, mid.y + arrow), rgba(Color(1.f, 1.f, 1.f, 0.85f)));
    } else {
      drawText(dl, tl, br, c.label, 22.f * map.scale, Color(1.f, 1.f, 1.f, 0.9f));
    }
  }
}

}  // namespace truck
