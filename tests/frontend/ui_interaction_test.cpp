// The interface as the pointer and keyboard meet it: which widget a click
// reaches, drags and their target, switches, sliders, typed text, the
// second finger, the driving keys, and the service overlays that take every
// click while open. No window: events go straight to the front end's
// handling, as the window's would.
#include <gtest/gtest.h>

#include "frontend/overlays.h"
#include "frontend/ui_interaction.h"
#include "frontend/ui_tree.h"
#include "platform/services/ad_service.h"
#include "platform/ui/input_field.h"
#include "platform/services/promo_service.h"
#include "platform/ui/rect_transform.h"
#include "platform/scene/runtime.h"
#include "platform/ui/scroll_content.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_label.h"
#include "platform/ui/toggle.h"

namespace truck {
namespace {

using Kind = InputEvent::Kind;

// Sends made-up events to UiInteraction over small JSON scenes and checks what the widgets, the
// input state and the service overlays show afterwards. The Ui fixture loads the scene below; its
// send() rebuilds the UiTree from the live scene and passes the event to ui.handle, which runs
// widget events and feeds rt.input(). That input state is shared and partly lasts one frame only,
// so press and touch phases are read before the next frame(), scrolling and axes after it. Buttons
// report through the text of the Status label. The touch screen test at the end builds its own
// runtime and a scene with a truck.
const char* kScene = R"({
  "name": "Widgets", "settings": {"screen": [1280, 720]},
  "nodes": [
    {"name": "Flag"},
    {"name": "hidden", "active": false, "position": [640, 360, 0],
     "components": [{"type": "RectTransform", "size": [1280, 720]}, {"type": "Image"}]},
    {"name": "Canvas", "position": [640, 360, 0], "components": [{"type": "RectTransform", "size": [1280, 720]}],
     "children": [
      {"name": "Play", "position": [-440, 240, 0],
       "components": [{"type": "RectTransform", "size": [200, 60]}, {"type": "Image"},
                      {"type": "Button", "onClick": [{"target": "/Canvas/Status#TextLabel", "call": "setText", "arg": "played"}]}],
       "children": [{"name": "Label", "components": [{"type": "RectTransform", "size": [200, 60]},
                                                     {"type": "TextLabel", "text": "PLAY"}]}]},
      {"name": "Shield", "position": [-340, 240, 0], "components": [{"type": "RectTransform", "size": [100, 60]}, {"type": "Image"}]},
      {"name": "Locked", "position": [-140, 240, 0],
       "components": [{"type": "RectTransform", "size": [200, 60]}, {"type": "Image"},
                      {"type": "Button", "interactable": false,
                       "onClick": [{"target": "/Canvas/Status#TextLabel", "call": "setText", "arg": "locked"}]}],
       "children": [{"name": "Label", "components": [{"type": "RectTransform", "size": [200, 60]}, {"type": "Image"}]}]},
      {"name": "Status", "position": [0, -260, 0],
       "components": [{"type": "RectTransform", "size": [300, 40]}, {"type": "TextLabel", "text": "idle"}]},
      {"name": "Sound", "position": [-440, 140, 0],
       "components": [{"type": "RectTransform", "size": [200, 40]},
                      {"type": "Toggle", "isOn": true, "onValueChanged": [{"target": "/Flag", "call": "SetActive"}]}]},
      {"name": "Volume", "position": [-440, 40, 0],
       "components": [{"type": "RectTransform", "size": [200, 30]}, {"type": "Slider", "value": 0.5}]},
      {"name": "Name", "position": [-440, -60, 0],
       "components": [{"type": "RectTransform", "size": [200, 40]},
                      {"type": "InputField", "text": "ali", "onEndEdit": [{"target": "/Canvas/Status#TextLabel", "call": "setText"}]}]},
      {"name": "View", "position": [260, 40, 0],
       "components": [{"type": "RectTransform", "size": [300, 200]}, {"type": "Image"}],
       "children": [{"name": "Content", "position": [0, 100, 0],
         "components": [{"type": "RectTransform", "size": [300, 500], "pivot": [0.5, 1]},
                        {"type": "GridLayout", "cellSize": [280, 60], "spacing": [0, 10], "columns": 1, "padding": [10, 10, 10, 10]},
                        {"type": "ScrollContent"}],
         "children": [
          {"name": "Entry", "components": [{"type": "RectTransform"}, {"type": "Image"},
            {"type": "Button", "onClick": [{"target": "/Canvas/Status#TextLabel", "call": "setText", "arg": "entry 0"}]}]},
          {"name": "Entry", "components": [{"type": "RectTransform"}, {"type": "Image"},
            {"type": "Button", "onClick": [{"target": "/Canvas/Status#TextLabel", "call": "setText", "arg": "entry 1"}]}]},
          {"name": "Entry", "components": [{"type": "RectTransform"}, {"type": "Image"},
            {"type": "Button", "onClick": [{"target": "/Canvas/Status#TextLabel", "call": "setText", "arg": "entry 2"}]}]},
          {"name": "Entry", "components": [{"type": "RectTransform"}, {"type": "Image"},
            {"type": "Button", "onClick": [{"target": "/Canvas/Status#TextLabel", "call": "setText", "arg": "entry 3"}]}]}
         ]}]}
     ]},
    {"name": "Pause", "position": [70, 680, 0],
     "components": [{"type": "RectTransform", "size": [100, 56]}, {"type": "Image"},
                    {"type": "Button", "key": "escape", "onClick": [
                      {"target": "/Canvas/Status#TextLabel", "call": "setText", "arg": "paused"},
                      {"target": "/PausePanel", "call": "SetActive", "arg": true}]}]},
    {"name": "PausePanel", "active": false, "position": [640, 360, 0],
     "components": [{"type": "RectTransform", "size": [400, 300]}, {"type": "Image"}],
     "children": [{"name": "Resume",
       "components": [{"type": "RectTransform", "size": [200, 60]}, {"type": "Image"},
                      {"type": "Button", "key": "escape", "onClick": [
                        {"target": "/Canvas/Status#TextLabel", "call": "setText", "arg": "resumed"},
                        {"target": "/PausePanel", "call": "SetActive", "arg": false}]}]}]}
  ]})";

// Member order matters: ui works on rt, so rt has to be built before it and destroyed after it.
struct Ui : ::testing::Test {
  Runtime rt;
  UiInteraction ui{rt};
  UiTree tree;

  // The entries carry no size or position in the JSON; their grid gives them cells of 280 by 60
  // whose tops lie 70 apart. With the content's top at y 500 and 10 of padding, the first spans y
  // 430 to 490 and the fourth 220 to 280.
  Ui() {
    rt.scenes().loadJsonNow(Json::parse(kScene), "widgets.json");
    frame();  // the grid lays its entries out
  }
  // The interface goes first, then loads asked for meanwhile, then the components, so what the
  // interface writes is there for the components of the same frame.
  void frame() {
    ui.update(1.f / 60.f);
    rt.scenes().runDeferredLoads();
    rt.frame(1.f / 60.f);
  }
  // Collected anew for each event, because the one before may have shown, hidden or moved nodes.
  // The press of escape opens the pause panel, for example, and the release already meets a tree
  // with the panel in it.
  void send(InputEvent e) {
    tree.collect(rt.scene());
    ui.handle(e, tree);
  }
  void down(Vec2 p) { send({Kind::PointerDown, "", p}); }
  void move(Vec2 p) { send({Kind::PointerMove, "", p}); }
  void up(Vec2 p) { send({Kind::PointerUp, "", p}); }
  // Press and release at one point with no frame between them. Buttons and switches act inside
  // handle(), so their effect can be read right after the call.
  void click(Vec2 p) {
    down(p);
    up(p);
  }
  void key(const char* k, bool pressed = true) { send({pressed ? Kind::KeyDown : Kind::KeyUp, k}); }
  void tap(const char* k) {
    key(k);
    key(k, false);
  }
  // Text and keys are separate events: type() holds no key down, and key("w") adds no letter to a
  // field.
  void type(const char* text) { send({Kind::Text, text}); }
  SceneNode* node(const char* path) { return rt.scene().findNode(path); }
  std::string status() { return node("/Canvas/Status")->get<TextLabel>()->text; }
  // In screen coordinates with y upwards: Locked at (-140, 240) in a canvas centred on (640, 360)
  // gives (500, 600).
  Vec2 centre(const char* path) { return uiRectOf(*node(path)->get<RectTransform>()).centre(); }
};

// The order is depth first, parents before children, so a later item is drawn over an earlier one.
// Flag is left out for want of a rectangle, hidden and PausePanel because they are inactive.
TEST_F(Ui, TheTreeHoldsActiveInterfaceNodesInDrawingOrderWithScrolledOnesClipped) {
  tree.collect(rt.scene());
  std::vector<std::string> paths;
  // path() adds no index to nodes of the same name, so the four entries give four equal strings.
  for (auto& it : tree.items) paths.push_back(it.node->path());
  std::vector<std::string> want = {"/Canvas", "/Canvas/Play", "/Canvas/Play/Label", "/Canvas/Shield", "/Canvas/Locked",
                                   "/Canvas/Locked/Label", "/Canvas/Status", "/Canvas/Sound", "/Canvas/Volume",
                                   "/Canvas/Name", "/Canvas/View", "/Canvas/View/Content", "/Canvas/View/Content/Entry",
                                   "/Canvas/View/Content/Entry", "/Canvas/View/Content/Entry",
                                   "/Canvas/View/Content/Entry", "/Pause"};
  EXPECT_EQ(paths, want);
  const UiItem* play = tree.find(node("/Canvas/Play"));
  ASSERT_TRUE(play);
  // The centre (200, 600) less half the size, 100 by 30, is the lower left corner.
  EXPECT_EQ(play->area.lo, Vec2(100, 570));
  EXPECT_EQ(play->area.size, Vec2(200, 60));
  EXPECT_EQ(play->clip, -1);
  const UiItem* entry = tree.find(node("/Canvas/View/Content/Entry[3]"));
  ASSERT_TRUE(entry);
  // Must hold before the cast below, which would turn the -1 of an unclipped item into a huge
  // index.
  ASSERT_GE(entry->clip, 0);
  const UiRect& clip = tree.clips[static_cast<size_t>(entry->clip)];
  // The clip is the rectangle of View, the parent of the scrolling content, and not that of the
  // content, which reaches from y 500 down to 0.
  EXPECT_EQ(clip.lo, Vec2(750, 300));
  EXPECT_EQ(clip.size, Vec2(300, 200));
  // The fourth entry lies below the view: it cannot be clicked there.
  EXPECT_FALSE(entry->hit(entry->area.centre(), tree.clips));
  EXPECT_FALSE(tree.find(node("/hidden")));
}

// At x 150 the label is the topmost hit; it has no button of its own, so the click goes up to
// Play. Shield covers x 250 to 350 and is a later sibling, so at 280 it takes the click, and none
// of its parents is a button.
TEST_F(Ui, AClickReachesTheButtonThroughItsLabelButNotThroughAPictureOnTop) {
  click({150, 600});
  EXPECT_EQ(status(), "played");
  // Put back, or the text left by the first click would hide whether the second one did anything.
  node("/Canvas/Status")->get<TextLabel>()->text = "idle";
  click({280, 600});  // under the shield
  EXPECT_EQ(status(), "idle");
}

// Locked's label has a picture and is hit first, yet the click ends at the disabled button above
// it and runs no onClick. A click needs its press and its release on the same button.
TEST_F(Ui, ADisabledButtonKeepsItsClicksAndAPressReleasedElsewhereIsNoClick) {
  click(centre("/Canvas/Locked"));
  EXPECT_EQ(status(), "idle");
  down({150, 600});
  // The node of the button, not of the label under the pointer.
  EXPECT_EQ(ui.pressed(), node("/Canvas/Play"));
  // Over the Status label, far outside Play. The release clears pressed() even though it makes no
  // click.
  up({640, 100});
  EXPECT_EQ(status(), "idle");
  EXPECT_EQ(ui.pressed(), nullptr);
}

// One press feeds the button, the touch list and the mouse state together. The frame after the
// press ends the Began phase, so the move that follows can show as Moved.
TEST_F(Ui, TheLeftButtonIsAFingerOnTheScreenWhateverItPresses) {
  down({150, 600});
  ASSERT_EQ(rt.input().touchCount(), 1);
  EXPECT_EQ(rt.input().getTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(rt.input().getMouseButtonDown(0));
  frame();
  move({160, 610});
  EXPECT_EQ(rt.input().getTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(rt.input().getTouch(0).deltaPosition, Vec2(10, 10));
  up({160, 610});
  EXPECT_EQ(rt.input().getTouch(0).phase, TouchPhase::Ended);
  // An ended touch stays listed until a frame has passed, which gives the components a chance to
  // see it.
  frame();
  EXPECT_EQ(rt.input().touchCount(), 0);
}

// The onValueChanged entry has no arg, so SetActive receives the new state of the switch: the
// first click turns isOn and Flag off, the second turns Flag on again.
TEST_F(Ui, ASwitchFlipsAndTellsItsEvent) {
  click(centre("/Canvas/Sound"));
  EXPECT_FALSE(node("/Canvas/Sound")->get<Toggle>()->isOn);
  EXPECT_FALSE(node("/Flag")->activeSelf());
  click(centre("/Canvas/Sound"));
  EXPECT_TRUE(node("/Flag")->activeSelf());
}

// The slider spans x 100 to 300, so the value is (x - 100) / 200 kept within 0 and 1: 250 gives
// 0.75 and 500 gives 1. The press alone sets it, and the pointer stays with the slider even at y
// 380, below its lower edge at 385.
TEST_F(Ui, ASliderFollowsThePointerAcrossItsWidthAndSendsNoDrag) {
  Slider* s = node("/Canvas/Volume")->get<Slider>();
  down({100, 400});
  EXPECT_FLOAT_EQ(s->value, 0.f);
  move({250, 400});
  EXPECT_FLOAT_EQ(s->value, 0.75f);
  move({500, 380});
  EXPECT_FLOAT_EQ(s->value, 1.f);
  up({500, 380});
  // The pointer has travelled 400 points, yet nothing of that is passed on as a drag.
  EXPECT_TRUE(rt.input().dragEvents().empty());
}

// editText() holds the text while it is edited. Return ends the edit, leaves the result in the
// field and runs onEndEdit, which has no arg and so hands that text to Status.
TEST_F(Ui, AnInputFieldTakesTypedTextUntilReturnAndKeepsItsKeysFromTheGame) {
  InputField* f = node("/Canvas/Name")->get<InputField>();
  click(centre("/Canvas/Name"));
  ASSERT_EQ(ui.editing(), f);
  EXPECT_EQ(ui.editText(), "ali");
  for (int i = 0; i < 3; ++i) tap("backspace");
  // Stays held through the frame below, so that both getKey and the driving axis would show it if
  // the field let it through.
  key("w");
  type("İş");
  type("ÇI");
  EXPECT_EQ(ui.editText(), "İşÇI");
  EXPECT_FALSE(rt.input().getKey("w"));
  frame();
  EXPECT_EQ(rt.input().axis("Vertical"), 0.f);
  tap("backspace");  // one letter, however many bytes
  tap("return");
  EXPECT_EQ(ui.editing(), nullptr);
  EXPECT_EQ(f->text, "İşÇ");
  EXPECT_EQ(status(), "İşÇ");
}

// Escape drops the typed x and runs no onEndEdit, so Status stays idle. A press outside the field
// ends the edit as return does and hands on the new text.
TEST_F(Ui, EscapeLeavesTheFieldAsItWasAndAClickElsewhereFinishesTheEdit) {
  InputField* f = node("/Canvas/Name")->get<InputField>();
  click(centre("/Canvas/Name"));
  type("x");
  tap("escape");
  EXPECT_EQ(f->text, "ali");
  EXPECT_EQ(status(), "idle");
  click(centre("/Canvas/Name"));
  type("ye");
  // Only the bare canvas lies here, so no other widget can change Status.
  click({640, 660});
  EXPECT_EQ(ui.editing(), nullptr);
  EXPECT_EQ(status(), "aliye");
}

// Pause and Resume both name escape as their key. While PausePanel is inactive its button is not
// in the tree and Pause gets the key; once open, Resume comes later in drawing order and wins.
TEST_F(Ui, EscapePressesTheTopmostButtonThatTakesItButNotWhileTyping) {
  tap("escape");
  EXPECT_EQ(status(), "paused");
  EXPECT_TRUE(rt.input().getKeyDown("escape")) << "the game sees the key as well";
  frame();
  // The panel's button lies on top of the pause button now.
  tap("escape");
  EXPECT_EQ(status(), "resumed");
  frame();
  click(centre("/Canvas/Name"));
  tap("escape");
  // It would read "paused" if the key had gone past the field to the Pause button.
  EXPECT_EQ(status(), "resumed");
  EXPECT_EQ(ui.editing(), nullptr);
}

// A press may still become a click until the pointer passes the threshold: 3 points stay within
// it, 30 do not. From then on the pressed node gets Begin, Drag and End, and the release is no
// click.
TEST_F(Ui, ADragPastTheThresholdScrollsTheListAndIsNoClick) {
  frame();
  // Taken once, because the entry moves with the list and its centre would shift under the later
  // offsets.
  Vec2 start = centre("/Canvas/View/Content/Entry");
  down(start);
  move(start + Vec2(0, 3));  // within the threshold: nothing yet
  EXPECT_TRUE(rt.input().dragEvents().empty());
  move(start + Vec2(0, 30));
  SceneNode* entry = node("/Canvas/View/Content/Entry");
  const DragEvent* begin = rt.input().dragOn(*entry, DragPhase::Begin);
  ASSERT_TRUE(begin);
  // Measured from the press, so the 3 points held back within the threshold are not lost.
  EXPECT_EQ(begin->delta, Vec2(0, 30));
  // The move that begins the drag also counts as its first step.
  ASSERT_TRUE(rt.input().dragOn(*entry, DragPhase::Drag));
  frame();
  EXPECT_FLOAT_EQ(node("/Canvas/View/Content")->get<ScrollContent>()->scrollOffset().y, 30.f);
  move(start + Vec2(0, 50));
  // Measured from the last move, 50 - 30 = 20. With the first 30 it makes up the offset of 50
  // checked below.
  EXPECT_EQ(rt.input().dragOn(*entry, DragPhase::Drag)->delta, Vec2(0, 20));
  up(start + Vec2(0, 50));
  EXPECT_TRUE(rt.input().dragOn(*entry, DragPhase::End));
  frame();
  EXPECT_FLOAT_EQ(node("/Canvas/View/Content")->get<ScrollContent>()->scrollOffset().y, 50.f);
  EXPECT_EQ(status(), "idle");
}

// Two notches give 0.2 on the axis and 80 points of scrolling, so 40 a notch. The event brings its
// own position, and no move has to come before it.
TEST_F(Ui, TheWheelScrollsByATenthANotchWherePointed) {
  send({Kind::Scroll, "", {900, 400}, 0, -2.f});
  EXPECT_FLOAT_EQ(rt.input().axis("Mouse ScrollWheel"), -0.2f);
  EXPECT_EQ(rt.input().pointerPosition(), Vec2(900, 400));
  frame();
  // Wheel down shows what lies below.
  EXPECT_FLOAT_EQ(node("/Canvas/View/Content")->get<ScrollContent>()->scrollOffset().y, 80.f);
}

// The second finger lies at twice the start less the first finger: with the start at (600, 300)
// and the first at (640, 320) that is (560, 280). At the press both share one point, and one
// release ends both.
TEST_F(Ui, HoldingCtrlAddsASecondFingerMirroredAboutTheFirstOnesStart) {
  key("left ctrl");
  down({600, 300});
  ASSERT_EQ(rt.input().touchCount(), 2);
  EXPECT_EQ(rt.input().getTouch(1).position, Vec2(600, 300));
  frame();
  move({640, 320});
  EXPECT_EQ(rt.input().getTouch(0).position, Vec2(640, 320));
  EXPECT_EQ(rt.input().getTouch(1).position, Vec2(560, 280));
  up({640, 320});
  frame();
  EXPECT_EQ(rt.input().touchCount(), 0);
  // Without ctrl a press is one finger again.
  key("left ctrl", false);
  down({600, 300});
  EXPECT_EQ(rt.input().touchCount(), 1);
}

// An axis moves by 3 a second, which is 0.05 in a frame of 1/60 s. Full deflection takes 20
// frames, so the 31 run with w held end at the limit of 1.
TEST_F(Ui, ArrowsAndLettersDriveWithAxesThatRiseAndFallSmoothly) {
  key("w");
  frame();
  EXPECT_TRUE(rt.input().getKey("w"));
  EXPECT_NEAR(rt.input().axis("Vertical"), 0.05f, 1e-5f);
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_FLOAT_EQ(rt.input().axis("Vertical"), 1.f);
  // The axis stands at 1 here. The opposite key drops it to 0 and then takes one step to -0.05;
  // moving on from 1 would give 0.95.
  key("w", false);
  key("down");
  frame();  // turning round starts from rest
  EXPECT_NEAR(rt.input().axis("Vertical"), -0.05f, 1e-5f);
  key("down", false);
  key("d");
  key("space");
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_FLOAT_EQ(rt.input().axis("Vertical"), 0.f);
  EXPECT_FLOAT_EQ(rt.input().axis("Horizontal"), 1.f);
  EXPECT_FLOAT_EQ(rt.input().axis("Handbrake"), 1.f);
  // The handbrake lets go at once: one frame takes it from 1 to 0, where a smooth fall would leave
  // it at 0.95.
  key("space", false);
  key("d", false);
  key("left");
  frame();
  EXPECT_FLOAT_EQ(rt.input().axis("Handbrake"), 0.f);
  EXPECT_LT(rt.input().axis("Horizontal"), 0.f);
}

// getKeyDown holds from the event until the next frame is over, so the components that run in that
// frame see the press once. getKey holds until the release.
TEST_F(Ui, AKeyPressedIsDownForOneFrameAndHeldUntilReleased) {
  key("r");
  EXPECT_TRUE(rt.input().getKeyDown("r"));  // as the coming frame sees it
  frame();
  EXPECT_FALSE(rt.input().getKeyDown("r"));
  EXPECT_TRUE(rt.input().getKey("r"));
  key("r", false);
  frame();
  EXPECT_FALSE(rt.input().getKey("r"));
}

// An open overlay comes before the scene's widgets: the click on Play's place changes nothing and
// does not even leave a touch for the game.
TEST_F(Ui, AnAdvertOverlayTakesEveryClickAndItsCloseButtonEndsTheVideo) {
  AdService& ads = AdService::of(rt);
  ads.initialize();
  frame();
  std::vector<bool> closed;
  ads.showRewardedVideo([&](bool completed, std::string) { closed.push_back(completed); });
  frame();
  // Laid out for the scene's own screen size, so the areas of its choices are in the same
  // coordinates as the clicks.
  OverlayView o = OverlayView::of(rt, {1280, 720});
  ASSERT_TRUE(o.open);
  ASSERT_EQ(o.choiceCount, 1);
  EXPECT_STREQ(o.choices[0].label, "Close (no reward)");
  EXPECT_GE(o.progress, 0.f);
  click({150, 600});
  EXPECT_EQ(status(), "idle");
  EXPECT_EQ(rt.input().touchCount(), 0);
  // Closing early reports false, the video not being completed. The result is read after a frame.
  click(o.choices[0].area.centre());
  frame();
  EXPECT_EQ(closed, std::vector<bool>{false});
  EXPECT_FALSE(OverlayView::of(rt, {1280, 720}).open);
  click({150, 600});
  EXPECT_EQ(status(), "played");
}

// Choice 0 opens the app and choice 1 closes the popup. The callback has its answer as soon as the
// click returns, so no frame is needed before the checks.
TEST_F(Ui, ThePromotionPopupOpensTheAppOrCloses) {
  PromoService& promo = PromoService::of(rt);
  promo.initialize([](bool, std::string) {});
  frame();
  std::vector<bool> clicked;
  promo.showPopup([&](bool c, std::string) { clicked.push_back(c); });
  OverlayView o = OverlayView::of(rt, {1280, 720});
  ASSERT_TRUE(o.open);
  ASSERT_EQ(o.choiceCount, 2);
  EXPECT_STREQ(o.choices[0].label, "Open");
  EXPECT_EQ(o.body, "more trucks");
  click(o.choices[0].area.centre());
  EXPECT_EQ(clicked, std::vector<bool>{true});
  // Opening the app leaves a mark in the store besides handing the campaign's address to the
  // device.
  EXPECT_EQ(rt.store().getInt("promoClick"), 1);
  EXPECT_EQ(rt.device().openedUrls(), std::vector<std::string>{promo.campaign().url});
  promo.showPopup([&](bool c, std::string) { clicked.push_back(c); });
  // A new view is taken because the popup has been opened again since the first one was made.
  click(OverlayView::of(rt, {1280, 720}).choices[1].area.centre());
  EXPECT_EQ(clicked, (std::vector<bool>{true, false}));
  EXPECT_FALSE(promo.popupOpen());
}

// On a touch screen: fingers on the driving controls hold their keys, the
// first other finger is the pointer and the rest touches of their own.
TEST(TouchScreen, FingersDriveOnTheControlsAndTouchElsewhere) {
  Runtime rt;
  // A truck on wheels that a chase camera follows: the controls are for it.
  rt.scenes().loadJsonNow(Json::parse(R"({"name": "Road", "settings": {"screen": [1280, 720]}, "nodes": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [100, 1, 100]}]},
    {"name": "Truck", "position": [0, 1, 0], "components": [{"type": "RigidBody", "mass": 1000}, {"type": "VehicleRig"}],
     "children": [{"name": "Wheel", "position": [0, -0.5, 1], "components": [{"type": "WheelCollider"}]}]},
    {"name": "Camera", "components": [{"type": "Camera"}, {"type": "FollowCamera", "target": "/Truck"}]},
    {"name": "Pause", "active": false, "position": [640, 360, 0], "components": [
      {"type": "RectTransform", "size": [400, 300], "modal": true}, {"type": "Image"}]}]})"),
                          "road.json");
  rt.frames(2, 0.02f);
  UiInteraction ui{rt};
  UiTree tree;
  // Unlike the fixture's send(), this sets the finger id, by which the touches are told apart.
  auto send = [&](Kind k, long long finger, Vec2 p) {
    InputEvent e{k, "", p};
    e.finger = finger;
    tree.collect(rt.scene());
    ui.handle(e, tree);
  };
  // The controls have their areas even before they are shown, which the first touch below relies
  // on. An unknown key fails the test and gives (0, 0).
  auto control = [&](const char* key) {
    for (auto& c : ui.touchControls().controls())
      if (c.key == key) return c.area.centre();
    ADD_FAILURE() << "no control for " << key;
    return Vec2(0.f);
  };
  EXPECT_FALSE(ui.touchControls().shown());  // no touch screen heard of yet

  // The first touch both brings the controls up and presses the one beneath it.
  send(Kind::TouchDown, 11, control("w"));
  EXPECT_TRUE(ui.touchControls().shown());
  send(Kind::TouchDown, 12, control("a"));
  EXPECT_TRUE(ui.keys().held("w"));
  EXPECT_TRUE(ui.keys().held("a"));
  // Fingers on the controls count as keys only and stay out of the game's touch list.
  EXPECT_EQ(rt.input().touchCount(), 0);

  // Sliding off the throttle onto the brake swaps the keys.
  send(Kind::TouchMove, 11, control("s"));
  EXPECT_FALSE(ui.keys().held("w"));
  EXPECT_TRUE(ui.keys().held("s"));

  // Elsewhere: the pointer first (touch 0), then a touch of its own.
  send(Kind::TouchDown, 13, {640, 400});
  send(Kind::TouchDown, 14, {700, 500});
  ASSERT_EQ(rt.input().touchCount(), 2);
  // The screen's ids 13 and 14 become 0 and 1, numbered without the two fingers on the controls.
  EXPECT_EQ(rt.input().getTouch(0).fingerId, 0);
  EXPECT_EQ(rt.input().getTouch(1).fingerId, 1);
  EXPECT_TRUE(rt.input().getMouseButton(0));

  send(Kind::TouchUp, 11, control("s"));
  send(Kind::TouchUp, 12, control("a"));
  send(Kind::TouchUp, 13, {640, 400});
  send(Kind::TouchUp, 14, {700, 500});
  EXPECT_TRUE(ui.keys().heldKeys().empty());
  EXPECT_FALSE(rt.input().getMouseButton(0));

  // A modal panel takes the touches; without a truck to drive the controls
  // go too, and so do their keys.
  SceneNode* pause = rt.scene().findNode("/Pause");
  // The truck has to come second: the end of each round closes the panel again, but nothing brings
  // the truck back.
  for (SceneNode* gone : {pause, rt.scene().findNode("/Truck")}) {
    SCOPED_TRACE(gone->name());
    send(Kind::TouchDown, 15, control("w"));
    EXPECT_TRUE(ui.keys().held("w"));
    // True for the panel, which opens, and false for the truck, which goes away.
    gone->setActive(gone == pause);
    // No touch event comes in between: update() alone hides the controls and releases the key of
    // finger 15, which is still down.
    ui.update(1.f / 60.f);
    EXPECT_FALSE(ui.touchControls().shown());
    EXPECT_FALSE(ui.keys().held("w"));
    send(Kind::TouchUp, 15, control("w"));
    pause->setActive(false);
    ui.update(1.f / 60.f);
  }
}

}  // namespace
}  // namespace truck
