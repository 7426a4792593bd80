// The grid's minimum height and cell placement for its active children.
#include <gtest/gtest.h>

#include "platform/ui/grid_layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/scene/runtime.h"

namespace truck {
namespace {

struct GridFixture : ::testing::Test {
  Runtime rt;
  SceneNode* content = nullptr;
  GridLayout* grid = nullptr;
  GridFixture() {
    auto s = std::make_unique<Scene>(rt, "Grid");
    content = &s->createNode("Content");
    grid = &content->add<GridLayout>();
    rt.replaceScene(std::move(s));
  }
  void addChildren(int n, bool active = true) {
    for (int i = 0; i < n; ++i) rt.scene().createNode("entry", content).setActive(active);
  }
};

TEST_F(GridFixture, MinimumHeightCountsRowsSpacingAndPadding) {
  struct Case {
    int children, columns;
    float expected;
  } cases[] = {
      {0, 3, 10 + 20},                     // padding alone: no rows, no spacing
      {1, 3, 10 + 20 + 100},               // one partial row
      {3, 3, 10 + 20 + 100},               // one full row
      {4, 3, 10 + 20 + 100 * 2 + 5},       // a second row begins
      {7, 3, 10 + 20 + 100 * 3 + 5 * 2},
      {3, 1, 10 + 20 + 100 * 3 + 5 * 2},   // one column: a row each
      {3, 0, 10 + 20 + 100 * 3 + 5 * 2},   // no column count: one column
  };
  grid->cellSize = {80, 100};
  grid->spacing = {4, 5};
  grid->padding = {1, 2, 10, 20};
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.children << " children, " << c.columns << " columns");
    for (auto& ch : content->children()) rt.scene().destroy(*ch);
    rt.frame(0.02f);
    addChildren(c.children);
    grid->columns = c.columns;
    EXPECT_FLOAT_EQ(grid->minHeight(), c.expected);
  }
}

TEST_F(GridFixture, InactiveChildrenTakeNoCell) {
  grid->cellSize = {50, 50};
  grid->columns = 2;
  addChildren(2);
  addChildren(3, false);
  EXPECT_EQ(grid->cellCount(), 2);
  EXPECT_FLOAT_EQ(grid->minHeight(), 50);
  content->child(3)->setActive(true);
  EXPECT_FLOAT_EQ(grid->minHeight(), 100);
  EXPECT_EQ(grid->cellIndexOf(*content->child(2)), -1);
  EXPECT_EQ(grid->cellIndexOf(*content->child(3)), 2);
}

TEST_F(GridFixture, CellsFillRowsFromTheTopLeft) {
  grid->cellSize = {80, 100};
  grid->spacing = {4, 5};
  grid->padding = {1, 2, 10, 20};
  grid->columns = 3;
  EXPECT_EQ(grid->cellOffset(0), Vec2(1, 10));
  EXPECT_EQ(grid->cellOffset(2), Vec2(1 + 2 * 84, 10));
  EXPECT_EQ(grid->cellOffset(3), Vec2(1, 10 + 105));
  addChildren(2);
  EXPECT_FLOAT_EQ(grid->minWidth(), 1 + 2 + 80 * 2 + 4);
}

TEST_F(GridFixture, ArrangePutsEachChildInItsCell) {
  auto& rect = content->add<RectTransform>();
  rect.size = {300, 400};
  rect.pivot = {0.5f, 1.f};  // top centre
  grid->cellSize = {80, 100};
  grid->spacing = {4, 5};
  grid->padding = {1, 2, 10, 20};
  grid->columns = 3;
  addChildren(1);
  addChildren(1, false);
  addChildren(3);
  RectTransform& last = content->child(4)->add<RectTransform>();
  last.pivot = {0, 0};
  last.size = {1, 1};
  rt.frame(0.02f);  // laid out after the late updates
  // Top-left of the content lies at (-150, 0) from its pivot.
  EXPECT_EQ(content->child(0)->transform().localPosition(), Vec3(-150 + 1 + 40, -10 - 50, 0));
  EXPECT_EQ(content->child(1)->transform().localPosition(), Vec3(0, 0, 0));  // inactive: left alone
  EXPECT_EQ(content->child(2)->transform().localPosition(), Vec3(-150 + 1 + 84 + 40, -10 - 50, 0));
  // The fourth cell begins the second row; its child's pivot is its bottom-left.
  EXPECT_EQ(content->child(4)->transform().localPosition(), Vec3(-150 + 1, -10 - 105 - 100, 0));
  EXPECT_EQ(last.size, Vec2(80, 100));
  uint64_t v = content->child(0)->transform().version();
  rt.frame(0.02f);
  EXPECT_EQ(content->child(0)->transform().version(), v);  // nothing moved: nothing written
}

}  // namespace
}  // namespace truck
