/*
 * Turns child order into grid places: active children are numbered in order, and that number gives
 * column and row. Counting, cellIndexOf() and arrange() must skip inactive children alike, or
 * their numbers disagree. Nothing is cached, so changed fields or children count from the next
 * call.
 */
#include "platform/ui/grid_layout.h"

#include <algorithm>

#include "platform/ui/rect_transform.h"
#include "platform/scene/scene_node.h"

namespace truck {

int GridLayout::cellCount() const {
  int n = 0;
  for (auto& c : node().children())
    if (c->activeSelf()) ++n;
  return n;
}

int GridLayout::rowCount() const {
  int n = cellCount();
  // Rounds up: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows, and no cells give 0.
  return (n + usedColumns() - 1) / usedColumns();
}

float GridLayout::minHeight() const {
  int rows = rowCount();
  float h = padding.top + padding.bottom;
  if (rows > 0) h += rows * cellSize.y + (rows - 1) * spacing.y;
  return h;
}

float GridLayout::minWidth() const {
  // A part-filled single row needs only its own cells: 2 children in 4 columns take two widths and
  // one gap.
  int cols = std::min(cellCount(), usedColumns());
  float w = padding.left + padding.right;
  if (cols > 0) w += cols * cellSize.x + (cols - 1) * spacing.x;
  return w;
}

Vec2 GridLayout::cellOffset(int index) const {
  int col = index % usedColumns(), row = index / usedColumns();
  return {padding.left + col * (cellSize.x + spacing.x), padding.top + row * (cellSize.y + spacing.y)};
}

int GridLayout::cellIndexOf(const SceneNode& child) const {
  int i = 0;
  for (auto& c : node().children()) {
    if (!c->activeSelf()) {
      if (c.get() == &child) return -1;
      continue;
    }
    if (c.get() == &child) return i;
    ++i;
  }
  return -1;
}

void GridLayout::arrange() {
  Vec2 size{0.f}, pivot{0.5f};
  if (auto* rect = node().get<RectTransform>()) size = rect->size, pivot = rect->pivot;
  // Measured from the node's pivot with y upward: a 200 by 100 node with a centred pivot has its
  // top-left at (-100, 50).
  Vec2 topLeft{-pivot.x * size.x, (1.f - pivot.y) * size.y};
  int i = 0;
  for (auto& c : node().children()) {
    if (!c->activeSelf()) continue;
    Vec2 cell = cellOffset(i++);
    Vec2 childPivot{0.5f};
    if (auto* rect = c->get<RectTransform>()) {
      rect->size = cellSize;
      childPivot = rect->pivot;
    }
    Vec3 now = c->transform().localPosition();
    // Cell offsets grow downward, so y is subtracted; a child without a RectTransform is centred
    // in its cell.
    Vec3 want{topLeft.x + cell.x + childPivot.x * cellSize.x, topLeft.y - cell.y - (1.f - childPivot.y) * cellSize.y,
              now.z};
    // Unchanged placements are left alone, so nothing looks moved.
    if (want != now) c->transform().setLocalPosition(want);
  }
}

void GridLayout::describe(Describer& d) {
  d.field("cellSize", cellSize).field("spacing", spacing).field("columns", columns).field("padding", padding);
}

}  // namespace truck
