// Touches, pointer, scroll and drag events as a front end or test fills
// them, and what each frame clears.
#include <gtest/gtest.h>

#include "platform/scene/runtime.h"

namespace truck {
namespace {

TEST(Input, TouchGoesThroughItsPhasesFrameByFrame) {
  Runtime rt;
  Input& in = rt.input();
  in.beginTouch(3, {100, 200});
  // An ASSERT, because getTouch(0) below needs a touch in the list.
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(in.getTouch(0).fingerId, 3);
  rt.frame(0.02f);
  EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Stationary);
  in.moveTouch(3, {110, 195});
  // Two moves in one frame add up: from (100, 200) to (130, 190) the delta is (30, -10), measured
  // from where the frame began and not from (110, 195).
  in.moveTouch(3, {130, 190});
  EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(in.getTouch(0).deltaPosition, Vec2(30, -10));
  EXPECT_EQ(in.getTouch(0).position, Vec2(130, 190));
  rt.frame(0.02f);
  EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(in.getTouch(0).deltaPosition, Vec2(0, 0));
  // An ended touch stays in the list for the rest of its frame, so that readers can see the Ended
  // phase; the frame's end then removes it.
  in.endTouch(3);
  EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
  rt.frame(0.02f);
  EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, TouchesKeepTheOrderFingersWentDown) {
  Input in;
  in.beginTouch(1, {0, 0});
  in.beginTouch(2, {5, 5});
  in.moveTouch(1, {3, 4});  // moved in the frame it began: still Began
  EXPECT_EQ(in.touchCount(), 2);
  EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(in.getTouch(1).fingerId, 2);
  // With true as second argument the touch ends as Canceled. Once endFrame() drops it, finger 2
  // moves from index 1 to index 0, so an index names a touch for one frame only.
  in.endTouch(1, true);
  EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Canceled);
  in.endFrame();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.getTouch(0).fingerId, 2);
}

TEST(Input, PointerMovementAndScrollLastOneFrame) {
  Input in;
  in.setPointerPosition({100, 100});
  // Closing this frame makes (100, 100) the place the next movement is measured from, which gives
  // 10 and -10 below.
  in.endFrame();
  in.setPointerPosition({110, 90});
  in.scroll(0.5f);
  // Scrolls within a frame are summed: 0.5 + 0.25 = 0.75.
  in.scroll(0.25f);
  EXPECT_FLOAT_EQ(in.axis("Mouse X"), 10);
  EXPECT_FLOAT_EQ(in.axis("Mouse Y"), -10);
  EXPECT_FLOAT_EQ(in.axis("Mouse ScrollWheel"), 0.75f);
  // An axis that is not fed by the pointer or the wheel keeps its value across endFrame() until it
  // is set again.
  in.setAxis("Vertical", 1);
  in.endFrame();
  EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0);
  EXPECT_FLOAT_EQ(in.axis("Mouse ScrollWheel"), 0);
  EXPECT_FLOAT_EQ(in.axis("Vertical"), 1);
  EXPECT_EQ(in.pointerPosition(), Vec2(110, 90));
}

// Axes set by place read as those set by name; the per-frame axes are
// cleared after the frame however they came into the list (set by name
// first, or by the pointer after other axes), and the rest are kept.
TEST(Input, AxesByPlaceAndByNameAreTheSame) {
  Input in;
  in.setAxis("Mouse Y", 3);
  // Asking for an axis that was not set yet gives it a place, and asking again gives the same one.
  // "Mouse Y" was set first, so it holds place 0.
  size_t v = in.axisIndex("Vertical");
  EXPECT_EQ(in.axisIndex("Vertical"), v);
  EXPECT_EQ(in.axisIndex("Mouse Y"), 0u);
  in.setAxisAt(v, 0.5f);
  in.setAxisAt(in.axisIndex("Horizontal"), -1);
  EXPECT_FLOAT_EQ(in.axis("Vertical"), 0.5f);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), -1);
  in.setAxis("Vertical", 0.25f);
  // No position was set before, and "Mouse X" reads 4, so the first movement counts from x = 0.
  in.setPointerPosition({4, 0});
  in.scroll(2);
  EXPECT_FLOAT_EQ(in.axis("Mouse X"), 4);
  in.endFrame();
  struct Case {
    const char* axis;
    float after;
  } cases[] = {{"Vertical", 0.25f}, {"Horizontal", -1}, {"Mouse X", 0}, {"Mouse Y", 0}, {"Mouse ScrollWheel", 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(in.axis(c.axis), c.after) << c.axis;
}

TEST(Input, MouseButtonsReportTheFrameTheyChange) {
  Input in;
  in.setMouseButton(0, true);
  EXPECT_TRUE(in.getMouseButtonDown(0));
  EXPECT_TRUE(in.getMouseButton(0));
  // endFrame() clears the change but not the held state, so Down turns false while the button
  // still reads as pressed.
  in.endFrame();
  EXPECT_FALSE(in.getMouseButtonDown(0));
  EXPECT_TRUE(in.getMouseButton(0));
  in.setMouseButton(0, false);
  EXPECT_TRUE(in.getMouseButtonUp(0));
  EXPECT_FALSE(in.getMouseButton(0));
  // A button number that was never set reads as not pressed.
  EXPECT_FALSE(in.getMouseButton(40));
}

TEST(Input, DragOnANodeGivesBeginDragAndEndForOneFrame) {
  Runtime rt;
  auto s = std::make_unique<Scene>(rt, "Drag");
  SceneNode& viewer = s->createNode("Viewer");
  SceneNode& other = s->createNode("Other");
  rt.replaceScene(std::move(s));
  // One call leaves a Begin, a Drag and an End event for the same frame. The second vector is
  // where the drag starts; the events carry start plus delta: (400 - 12, 300 + 3) = (388, 303).
  rt.input().drag(viewer, {-12, 3}, {400, 300});
  const DragEvent* begin = rt.input().dragOn(viewer, DragPhase::Begin);
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->delta, Vec2(-12, 3));
  EXPECT_EQ(begin->position, Vec2(388, 303));
  EXPECT_NE(rt.input().dragOn(viewer, DragPhase::Drag), nullptr);
  EXPECT_NE(rt.input().dragOn(viewer, DragPhase::End), nullptr);
  EXPECT_EQ(rt.input().dragOn(other, DragPhase::Begin), nullptr);
  rt.frame(0.02f);
  EXPECT_TRUE(rt.input().dragEvents().empty());
}

}  // namespace
}  // namespace truck
