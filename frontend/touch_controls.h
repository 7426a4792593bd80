// Driving by touch: pedals, steering buttons and a handbrake drawn over the
// driving view on a device with a touch screen. A finger on a control holds
// the key it stands for ("w" the throttle, "s" the brake and reverse, "a"
// and "d" the steering, "space" the handbrake), so the truck answers a
// finger exactly as it answers the keyboard; a finger sliding from one
// control to another lets go of the first.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "frontend/ui_tree.h"

namespace truck {

class Scene;

class TouchControls {
 public:
  struct Control {
    std::string key;    // what a finger on it holds
    std::string label;  // what it shows
    UiRect area;        // on the reference screen
  };

  // The controls on a reference screen of the given size.
  explicit TouchControls(Vec2 screen = Vec2(1280.f, 720.f));

  // Shown once the device has told of a touch screen, while a chase camera
  // follows a truck the input drives and no modal panel is shown.
  void setTouchDevice(bool has) { device_ = has; }
  bool touchDevice() const { return device_; }
  void update(const Scene& scene, Vec2 screen);
  bool shown() const { return shown_; }

  const std::vector<Control>& controls() const { return controls_; }
  const Control* at(Vec2 p) const;

  // A finger went down, moved or lifted; the keys to press and release.
  // down() is false (and claims nothing) where the point is on no control.
  struct Keys {
    std::vector<std::string> press, release;
  };
  bool down(long long finger, Vec2 p, Keys& out);
  bool owns(long long finger) const { return fingers_.count(finger) > 0; }
  void move(long long finger, Vec2 p, Keys& out);
  void up(long long finger, Keys& out);
  // Every finger lifted (the controls went away, or the window lost focus).
  void releaseAll(Keys& out);
  // Whether some finger holds this control now, for drawing it pressed.
  bool held(const Control& c) const;

 private:
  void layout(Vec2 screen);
  bool device_ = false, shown_ = false;
  Vec2 screen_{0.f};
  std::vector<Control> controls_;
  std::map<long long, const Control*> fingers_;  // a finger and the control under it (or none)
};

}  // namespace truck
