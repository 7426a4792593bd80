// Every shipped scene's interface as a player meets it: in the scene as it
// starts, after each button there is pressed, and with each hidden panel
// shown in turn, nothing that takes clicks lies off the screen or under
// something else that catches the pointer (a shown modal panel may cover
// what is beneath it), no picture covers a camera's view, no two texts are
// drawn over each other, and every text fits its rectangle at its size in
// the window's own fonts, and no text is hidden under a picture; where the
// scene has a truck to drive, nothing clickable lies under the touch
// controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "frontend/text_layout.h"
#include "frontend/touch_controls.h"
#include "frontend/ui_tree.h"
#include "game/game_files.h"
#include "game/registry.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_label.h"
#include "platform/view/camera.h"

namespace truck {
namespace {

// Hidden nodes that are never shown themselves: the more-apps panel copies
// its Template into the list.
const std::set<std::string> kNeverShown = {"/Canvas/Panel/Template"};

constexpr float kSlack = 1.f;  // a pixel of rounding

// Gives the shorter side of the shared rectangle, a depth in pixels rather than an area, so a long
// but hair-thin contact stays under kSlack. Two 200 by 60 buttons at x 640 and 700 share 140 by
// 60, which gives 60.
float overlap(const UiRect& a, const UiRect& b) {
  UiRect i = a.intersect(b);
  return std::min(i.size.x, i.size.y);
}

// A node counts as within itself, and a null node is within nothing.
bool within(const SceneNode* n, const SceneNode* top) {
  for (; n; n = n->parent())
    if (n == top) return true;
  return false;
}

// Such pairs are exempt from the covering checks, since a caption lies on its own button's picture
// by design. Siblings are not related, so they are still compared.
bool related(const UiItem& a, const UiItem& b) { return within(a.node, b.node) || within(b.node, a.node); }

// The rectangle of the lines drawn, centred in the item's rectangle.
UiRect textBox(const UiItem& it, Vec2 size) {
  // Text overlaps are judged on this box and not on the whole label, so two wide labels may cross
  // as long as their words keep apart.
  return {it.area.centre() - size * 0.5f, size};
}

// Turns one collected tree into a list of faults, one per line; an empty string means the layout
// passes. Items later in the tree count as lying in front of earlier ones, and everything here
// rests on that order. Only the screen size is kept between calls, so one checker serves every
// state of a scene.
class Checker {
 public:
  explicit Checker(Vec2 screen) : screen_{{0.f, 0.f}, screen} {}

  std::string check(const Scene& scene, const UiTree& tree) {
    std::ostringstream out;
    // Rectangles that cameras draw into, matched below by address against each item's own
    // rectangle.
    std::vector<const RectTransform*> views;
    for (Camera* cam : scene.findAll<Camera>())
      if (cam->isActiveAndEnabled() && cam->targetRect) views.push_back(cam->targetRect.get());
    std::vector<std::pair<const UiItem*, UiRect>> texts;
    for (size_t i = 0; i < tree.items.size(); ++i) {
      const UiItem& a = tree.items[i];
      // Items before modalStart are beneath the modal panel. They may be covered, but must still
      // fit the screen, and their texts must still fit their rectangles and keep off each other.
      const int below = static_cast<int>(i) < tree.modalStart ? 1 : 0;
      if (a.clickable()) {
        // A clipped item is judged by its clip rectangle, so a list entry scrolled out of sight is
        // no fault while the list itself is on the screen.
        const UiRect& shown = a.clip >= 0 ? tree.clips[static_cast<size_t>(a.clip)] : a.area;
        // With the slack, a right edge at 1281 still passes on a 1280 wide screen and one at 1282
        // does not.
        if (glm::any(glm::lessThan(shown.lo, screen_.lo - kSlack)) ||
            glm::any(glm::greaterThan(shown.lo + shown.size, screen_.lo + screen_.size + kSlack)))
          out << "  " << a.node->path() << " lies off the screen\n";
        for (size_t j = i + 1; j < tree.items.size() && !below; ++j) {
          const UiItem& b = tree.items[j];
          // The clip is narrowed to the item's own area first; otherwise anything over another
          // part of the list would count as covering this entry.
          if (b.catchesPointer() && !related(a, b) && overlap(shown.intersect(a.area), b.area) > kSlack)
            out << "  " << a.node->path() << " lies under " << b.node->path() << "\n";
        }
      }
      if (!below && std::find(views.begin(), views.end(), a.rect) != views.end())
        for (size_t j = i + 1; j < tree.items.size(); ++j) {
          const UiItem& b = tree.items[j];
          if (b.image && !related(a, b) && overlap(a.area, b.area) > kSlack)
            out << "  " << b.node->path() << " covers the view in " << a.node->path() << "\n";
        }
      if (a.label && !a.label->text.empty() && !a.input) {
        const float px = static_cast<float>(a.label->fontSize);
        // A button's caption keeps clear of its edges.
        const SceneNode* up = a.node->parent();
        // The label may sit on the button's own node or directly under it. A parent button counts
        // only if it is in the tree too.
        const bool caption = a.button || (up && up->get<Button>() && tree.find(up));
        // A caption gives up 16 pixels of width and at most 8 of height, less on low buttons: 200
        // by 44 leaves 184 by 37.4, while a height of 60 leaves 52.
        const Vec2 room = a.area.size - (caption ? Vec2(16.f, std::min(8.f, a.area.size.y * 0.15f)) : Vec2(0.f));
        Vec2 size = metrics().measure(a.label->text, px, room.x);
        // The message prints the full area and not the reduced room, so a caption can be reported
        // as needing 190 where it has 200.
        if (size.x > room.x + kSlack || size.y > room.y + kSlack)
          out << "  " << a.node->path() << ": \"" << a.label->text << "\" at " << px << " needs " << size.x << "x"
              << size.y << ", has " << a.area.size.x << "x" << a.area.size.y << "\n";
        UiRect box = textBox(a, size);
        if (a.clip >= 0) box = box.intersect(tree.clips[static_cast<size_t>(a.clip)]);
        // A text wholly behind an opaque picture is hidden, as a badge hides
        // what it replaces; one partly covered is a fault.
        bool hidden = false;
        // Partial covers are held back until all later items are seen, because a picture further
        // on may hide the text completely and make them irrelevant.
        std::ostringstream covered;
        for (size_t j = i + 1; j < tree.items.size() && !below; ++j) {
          const UiItem& b = tree.items[j];
          if (!b.image || related(a, b) || overlap(box, b.area) <= kSlack) continue;
          UiRect both = box.intersect(b.area);
          // Opaque means an alpha of at least 0.95, and the picture must span the text box both
          // ways within the slack. A fainter picture counts as a partial cover even when it spans
          // the whole text.
          if (b.image->color.w >= 0.95f && both.size.x >= box.size.x - kSlack && both.size.y >= box.size.y - kSlack)
            hidden = true;
          else
            covered << "  \"" << a.label->text << "\" (" << a.node->path() << ") lies under " << b.node->path() << "\n";
        }
        // Skipping the rest also keeps the hidden text out of texts, so a badge's own words are
        // not reported as drawn over what the badge replaces. Any check added further down this
        // loop would miss hidden texts.
        if (hidden) continue;
        out << covered.str();
        // Only earlier texts are in the list, so each pair is looked at once. A text on the modal
        // panel is not compared with one beneath it; the pointer difference recovers the other
        // item's index for that.
        for (auto& [other, otherBox] : texts)
          if (!related(a, *other) && overlap(box, otherBox) > kSlack &&
              (static_cast<int>(i) < tree.modalStart || &*other - tree.items.data() >= tree.modalStart))
            out << "  \"" << a.label->text << "\" (" << a.node->path() << ") is drawn over \"" << other->label->text
                << "\" (" << other->node->path() << ")\n";
        // The stored pointers point into tree.items, which must not change while the check runs.
        texts.push_back({&a, box});
      }
    }
    // On a touch screen the driving controls lie over everything and take
    // the fingers on them: nothing that takes clicks may be under them
    // (texts may; the controls are drawn see-through).
    TouchControls touch(screen_.size);
    // Set before update so that the controls are judged as on a touch device, whatever machine
    // runs the test.
    touch.setTouchDevice(true);
    touch.update(scene, screen_.size);
    // When no controls are shown the loop gets an empty list. Items beneath a modal panel are not
    // exempt here, unlike in the covering checks above.
    for (const TouchControls::Control& c : touch.shown() ? touch.controls() : std::vector<TouchControls::Control>{})
      for (const UiItem& it : tree.items) {
        if (!it.clickable()) continue;
        const UiRect box = it.clip >= 0 ? it.area.intersect(tree.clips[static_cast<size_t>(it.clip)]) : it.area;
        if (overlap(box, c.area) > kSlack)
          out << "  " << it.node->path() << " lies under the touch control " << c.label << "\n";
      }
    return out.str();
  }

  // Built on first use and shared by all checkers; the shipped-scene test also asks it which
  // typeface was found.
  static const TextMetrics& metrics() {
    static TextMetrics m;
    return m;
  }

 private:
  UiRect screen_;
};

// Walks down through active nodes only and stops at the first hidden one, so a panel nested in a
// hidden panel is not returned, nor is a hidden root. The pointers are good only until the scene
// is loaded again.
std::vector<SceneNode*> hiddenPanels(const Scene& scene) {
  std::vector<SceneNode*> out;
  std::vector<SceneNode*> stack;
  for (auto& r : scene.roots())
    if (r->activeSelf()) stack.push_back(r.get());
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    for (auto& c : n->children()) {
      if (c->activeSelf()) stack.push_back(c.get());
      else if (c->get<RectTransform>() && !kNeverShown.count(c->path())) out.push_back(c.get());
    }
  }
  return out;
}

// Returns paths and not nodes because the caller reloads the scene before each press, which
// replaces the nodes.
std::vector<std::string> pressableButtons(const UiTree& tree) {
  std::vector<std::string> out;
  for (auto& it : tree.items)
    if (it.button && it.button->canPress()) out.push_back(it.node->path());
  return out;
}

// Each small scene holds one fault the check must name.
TEST(SceneLayout, TheCheckNamesEachKindOfFault) {
  // The first gap takes "x, y" and the second "width, height". Every button made from it is named
  // B, hence the expected "/B lies under /B".
  const char* button = R"({"name": "B", "position": [%s, 0], "components": [{"type": "RectTransform", "size": [%s]},
      {"type": "Image"}, {"type": "Button"}]})";
  auto node = [&](const char* pos, const char* size) {
    char buf[512];
    std::snprintf(buf, sizeof buf, button, pos, size);
    return std::string(buf);
  };
  struct Case {
    std::string nodes;
    const char* found;
  } cases[] = {
      {node("640, -20", "160, 48"), "/B lies off the screen"},
      {node("1250, 360", "100, 40"), "/B lies off the screen"},
      {node("640, 360", "200, 60") + "," + node("700, 360", "200, 60"), "/B lies under /B"},
      {R"({"name": "T", "position": [640, 360, 0], "components": [{"type": "RectTransform", "size": [200, 30]},
          {"type": "TextLabel", "text": "Harbour Crane and Container Yard", "fontSize": 20}]})",
       "\"Harbour Crane and Container Yard\" at 20 needs"},
      {R"({"name": "B", "position": [640, 360, 0], "components": [{"type": "RectTransform", "size": [200, 44]},
          {"type": "Image"}, {"type": "Button"}], "children": [{"name": "T", "components": [
          {"type": "RectTransform", "size": [200, 44]}, {"type": "TextLabel", "text": "GO TO SAVED PLACE", "fontSize": 20}]}]})",
       "\"GO TO SAVED PLACE\" at 20 needs"},
      {R"({"name": "T", "position": [640, 360, 0], "components": [{"type": "RectTransform", "size": [300, 40]},
          {"type": "TextLabel", "text": "Destination", "fontSize": 20}]},
         {"name": "L", "position": [640, 360, 0], "components": [{"type": "RectTransform", "size": [300, 40]},
          {"type": "TextLabel", "text": "LOCKED", "fontSize": 26}]})",
       "\"LOCKED\" (/L) is drawn over \"Destination\" (/T)"},
      {R"({"name": "T", "position": [640, 360, 0], "components": [{"type": "RectTransform", "size": [300, 40]},
          {"type": "TextLabel", "text": "TRUCKGAME", "fontSize": 30}]},
         {"name": "P", "position": [640, 330, 0], "components": [{"type": "RectTransform", "size": [400, 60]},
          {"type": "Image"}]})",
       "\"TRUCKGAME\" (/T) lies under /P"},
  };
  // Each case gets its own runtime, so nothing carries over, and the expected text need only
  // appear somewhere in the report.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodes);
    Runtime rt;
    rt.scenes().loadJsonNow(Json::parse(R"({"name": "F", "settings": {"screen": [1280, 720]}, "nodes": [)" + c.nodes +
                                        "]}"),
                            "fault.json");
    rt.frame(0.02f);
    UiTree tree;
    tree.collect(rt.scene());
    EXPECT_NE(Checker(Vec2(1280, 720)).check(rt.scene(), tree).find(c.found), std::string::npos)
        << Checker(Vec2(1280, 720)).check(rt.scene(), tree);
  }
  // Shown as a modal panel, the same cover takes the clicks and hides nothing.
  Runtime rt;
  rt.scenes().loadJsonNow(Json::parse(R"({"name": "F", "settings": {"screen": [1280, 720]}, "nodes": [)" +
                                      node("640, 360", "200, 60") +
                                      R"(, {"name": "M", "position": [640, 360, 0], "components": [
          {"type": "RectTransform", "size": [600, 400], "modal": true}, {"type": "Image"}]}, )" +
                                      node("640, 600", "200, 60") + "]}"),
                          "modal.json");
  rt.frame(0.02f);
  UiTree tree;
  tree.collect(rt.scene());
  EXPECT_EQ(Checker(Vec2(1280, 720)).check(rt.scene(), tree), "");
  EXPECT_EQ(tree.items[static_cast<size_t>(tree.modalStart)].node->name(), "M");
  EXPECT_EQ(tree.clickableAt({640.f, 360.f}), nullptr);
  // This button comes after the panel in the scene and the point is its own position, yet it gets
  // no click: a modal panel blocks everything outside it, not just what it covers.
  EXPECT_EQ(tree.clickableAt({640.f, 600.f}), nullptr);
}

TEST(SceneLayout, EveryShippedSceneAndPanelIsLaidOutForThePlayer) {
  // With the built-in typeface the measured sizes would not be those of the window's fonts, so the
  // fit results would say little.
  EXPECT_NE(Checker::metrics().typeface(), "built-in") << "the window's typeface is not installed here";
  auto files = buildListFiles();
  auto rt = makeGameRuntime();
  rt->scenes().setBuildFiles(files);
  UiTree tree;
  std::ostringstream faults;
  for (size_t i = 0; i < files.size(); ++i) {
    const int index = static_cast<int>(i);
    // Reloading undoes whatever the last press changed; 20 frames of 0.02 give the scene 0.4
    // seconds to settle.
    auto start = [&] {
      rt->scenes().loadNow(index);
      rt->frames(20, 0.02f);
    };
    start();
    Checker check(rt->scene().settings().screen);
    auto report = [&](const std::string& state) {
      // A scene that has moved on to another is not reported under this one's name; the other is
      // checked at its own index.
      if (rt->scenes().activeSceneIndex() != index) return;
      tree.collect(rt->scene());
      std::string found = check.check(rt->scene(), tree);
      if (!found.empty()) faults << files[i].filename().string() << ", " << state << ":\n" << found;
    };
    report("as it starts");
    tree.collect(rt->scene());
    std::vector<std::string> buttons = pressableButtons(tree);
    std::set<std::string> opened;
    for (const std::string& path : buttons) {
      start();
      SceneNode* n = rt->scene().findNode(path);
      if (!n) continue;
      // Kept as paths so that, after the press, the panels which were hidden and now show can be
      // told apart from those open all along.
      std::vector<std::string> before;
      for (SceneNode* p : hiddenPanels(rt->scene())) before.push_back(p->path());
      // Pressed directly, not through the pointer, so a button that is covered or off the screen
      // still has its result checked.
      n->get<Button>()->press();
      rt->frames(5, 0.02f);
      if (rt->scenes().activeSceneIndex() != index) continue;
      for (const std::string& p : before)
        if (SceneNode* shown = rt->scene().findNode(p); shown && shown->activeSelf()) opened.insert(p);
      report("after pressing " + path);
    }
    start();
    // One load serves all the remaining panels, each shown alone and hidden again before the next.
    // Those a button already opened are skipped, having been checked in that state.
    for (SceneNode* panel : hiddenPanels(rt->scene())) {
      std::string path = panel->path();
      if (opened.count(path)) continue;
      panel->setActive(true);
      rt->frames(2, 0.02f);
      report("with " + path + " shown");
      panel->setActive(false);
    }
    EXPECT_TRUE(rt->scenes().takeErrors().empty());
  }
  // Faults from all scenes are gathered into one failure, so a single run lists everything.
  if (!faults.str().empty()) ADD_FAILURE() << faults.str();
}

}  // namespace
}  // namespace truck
