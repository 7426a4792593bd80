// The overlays of the built-in advert network and the cross-promotion
// popup: what they show and the buttons they offer, laid out on the
// reference screen. While one is open it takes every click.
#pragma once
#include <string>

#include "frontend/ui_tree.h"

namespace truck {

class Runtime;

struct OverlayView {
  enum class Action { None, CloseAdvert, OpenApp, ClosePopup };
  struct Choice {
    UiRect area;
    const char* label = "";
    Action action = Action::None;
  };

  bool open = false;
  UiRect panel;
  std::string title, body;
  float progress = -1.f;  // 0..1 for a video that plays, else -1
  Choice choices[2];
  int choiceCount = 0;
  // A line across the top that takes no clicks (progress that cannot be saved).
  std::string notice;

  // The overlay on top now (an advert before the popup), if any.
  static OverlayView of(Runtime& rt, Vec2 screen);
  const Choice* choiceAt(Vec2 p) const;
  // What a choice does to the service behind it.
  static void perform(Action a, Runtime& rt);
};

}  // namespace truck
