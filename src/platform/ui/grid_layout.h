// A grid that places a user-interface node's active children in cells, row
// by row from the top-left, a fixed number of columns wide; children with a
// RectTransform take the cell's size. It lays out after each frame's late
// updates, or at once on arrange().
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/math.h"

namespace truck {

// Space kept free inside a layout's edges, in pixels.
struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

template <>
struct FieldCodec<Padding> {
  static std::string kind() { return "padding [left, right, top, bottom]"; }
  static void read(Padding& v, const Json& j, LinkResolver*) {
    Vec4 p;
    VecCodec<4>::read(p, j);
    v = {p[0], p[1], p[2], p[3]};
  }
  static Json write(const Padding& v) { return Json::array({v.left, v.right, v.top, v.bottom}); }
  static void copy(Padding& d, const Padding& s, const CopyMap&) { d = s; }
};

class GridLayout : public GameScript {
 public:
  Vec2 cellSize{100.f, 100.f};  // pixels
  Vec2 spacing{0.f, 0.f};       // between columns (x) and rows (y)
  int columns = 1;              // at least one is used
  Padding padding;

  // Children that take a cell: those whose own active flag is on.
  int cellCount() const;
  int rowCount() const;
  // The height the active children need: the padding, their rows and the
  // spacing between rows.
  float minHeight() const;
  // Likewise the width of the columns in use.
  float minWidth() const;
  // A cell's top-left corner, right of and below the content's top-left
  // corner, in pixels.
  Vec2 cellOffset(int index) const;
  // The cell of a child, or -1 for one that takes none.
  int cellIndexOf(const SceneNode& child) const;
  // Places the children in their cells now: their local positions (pixels
  // from the node's own pivot) put each child's pivot where its cell has it.
  void arrange();

  void lateUpdate() override { arrange(); }

  void describe(Describer& d) override;

 private:
  int usedColumns() const { return columns < 1 ? 1 : columns; }
};

}  // namespace truck
