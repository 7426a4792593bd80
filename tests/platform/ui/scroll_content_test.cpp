// Scrolled content under drags and the wheel, held within its view.
#include <gtest/gtest.h>

#include "platform/ui/rect_transform.h"
#include "platform/scene/runtime.h"
#include "platform/ui/scroll_content.h"

namespace truck {
namespace {

// Sets a 400 by 300 view around content 400 by 1000 and checks that drags, the wheel and a change
// of length keep the scroll offset within the content. Input and size changes take effect in the
// next frame, so the tests run one before they look.
struct ScrollFixture : ::testing::Test {
  Runtime rt;
  SceneNode* view = nullptr;
  SceneNode* content = nullptr;
  SceneNode* entry = nullptr;
  ScrollContent* scroll = nullptr;
  RectTransform* contentRect = nullptr;
  ScrollFixture() {
    auto s = std::make_unique<Scene>(rt, "List");
    view = &s->createNode("View");
    view->transform().setPosition({640, 360, 0});
    auto& viewRect = view->add<RectTransform>();
    viewRect.size = {400, 300};
    content = &s->createNode("Content", view);
    // This is the unscrolled place: offset 0 leaves y at 150, and offset 200 puts it at 350.
    content->transform().setLocalPosition({0, 150, 0});
    contentRect = &content->add<RectTransform>();
    contentRect->size = {400, 1000};
    scroll = &content->add<ScrollContent>();
    entry = &s->createNode("entry", content);
    rt.replaceScene(std::move(s));
    rt.frame(0.02f);
  }
  float y() const { return content->transform().localPosition().y; }
};

TEST_F(ScrollFixture, DragMovesTheContentWithinItsLength) {
  rt.input().drag(*entry, {30, 200});
  rt.frame(0.02f);
  EXPECT_FLOAT_EQ(y(), 350);  // vertical only
  EXPECT_EQ(scroll->scrollOffset(), Vec2(0, 200));
  rt.input().drag(*content, {0, 900});
  rt.frame(0.02f);
  EXPECT_FLOAT_EQ(y(), 150 + 700);  // 1000 long in a view of 300
  rt.input().drag(*view, {0, -5000});
  rt.frame(0.02f);
  EXPECT_FLOAT_EQ(y(), 150);
}

TEST_F(ScrollFixture, WheelScrollsOnlyOverTheView) {
  scroll->scrollTo({0, 500});
  rt.input().setPointerPosition({640, 360});
  // A quarter step is worth 100 units, so the offset falls from 500 to 400.
  rt.input().scroll(0.25f);  // up: back towards the top
  rt.frame(0.02f);
  EXPECT_FLOAT_EQ(scroll->scrollOffset().y, 400);
  // The view covers x 440 to 840 and y 210 to 510, so this point lies outside it.
  rt.input().setPointerPosition({10, 10});
  rt.input().scroll(-0.25f);
  rt.frame(0.02f);
  EXPECT_FLOAT_EQ(scroll->scrollOffset().y, 400);
}

TEST_F(ScrollFixture, ContentShorterThanItsViewDoesNotMove) {
  contentRect->size = {400, 200};
  rt.input().drag(*entry, {0, 100});
  rt.frame(0.02f);
  EXPECT_FLOAT_EQ(y(), 150);
}

TEST_F(ScrollFixture, ShrinkingContentPullsTheScrollBackInside) {
  scroll->scrollTo({0, 600});
  contentRect->size = {400, 500};
  rt.frame(0.02f);
  // The furthest offset is now 500 - 300 = 200, so 600 is cut to that and y becomes 150 + 200.
  EXPECT_FLOAT_EQ(scroll->scrollOffset().y, 200);
  EXPECT_FLOAT_EQ(y(), 350);
}

}  // namespace
}  // namespace truck
