#include "frontend/touch_controls.h"

#include <algorithm>

#include "platform/physics/vehicle_rig.h"
#include "platform/scene/scene.h"

namespace truck {

TouchControls::TouchControls(Vec2 screen) { layout(screen); }

void TouchControls::layout(Vec2 screen) {
  if (screen == screen_) return;
  screen_ = screen;
  // Thumb-sized for a phone held sideways: steering at the lower left, the
  // pedals at the right above the corner where the scenes keep their
  // pause and map buttons and below the minimap; scaled with the screen's
  // height.
  const float u = screen.y / 720.f, m = 24.f * u, s = 150.f * u, low = 225.f * u;
  controls_ = {
      {"a", "<", {{m, m}, {s, s}}},
      {"d", ">", {{2 * m + s, m}, {s, s}}},
      {"s", "BRAKE", {{screen.x - 2 * m - 2 * s, low}, {s, s}}},
      {"w", "GAS", {{screen.x - m - s, low}, {s, 1.45f * s}}},
      {"space", "HANDBRAKE", {{screen.x - 2 * m - 2 * s, low + s + 0.5f * m}, {s, 0.4f * s}}},
  };
}

void TouchControls::update(const Scene& scene, Vec2 screen) {
  layout(screen);
  const VehicleRig* rig = device_ ? scene.find<VehicleRig>() : nullptr;
  shown_ = rig && rig->isActiveAndEnabled();
}

const TouchControls::Control* TouchControls::at(Vec2 p) const {
  if (!shown_) return nullptr;
  for (const Control& c : controls_)
    if (c.area.contains(p)) return &c;
  return nullptr;
}

bool TouchControls::held(const Control& c) const {
  return std::any_of(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == &c; });
}

bool TouchControls::down(long long finger, Vec2 p, Keys& out) {
  const Control* c = at(p);
  if (!c) return false;
  if (!held(*c)) out.press.push_back(c->key);
  fingers_[finger] = c;
  return true;
}

void TouchControls::move(long long finger, Vec2 p, Keys& out) {
  auto it = fingers_.find(finger);
  if (it == fingers_.end()) return;
  const Control* now = at(p);
  if (now == it->second) return;
  const Control* was = it->second;
  it->second = now;
  if (was && !held(*was)) out.release.push_back(was->key);
  if (now && std::count_if(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == now; }) == 1)
    out.press.push_back(now->key);
}

void TouchControls::up(long long finger, Keys& out) {
  auto it = fingers_.find(finger);
  if (it == fingers_.end()) return;
  const Control* was = it->second;
  fingers_.erase(it);
  if (was && !held(*was)) out.release.push_back(was->key);
}

void TouchControls::releaseAll(Keys& out) {
  for (auto& [finger, c] : fingers_)
    if (c && std::find(out.release.begin(), out.release.end(), c->key) == out.release.end())
      out.release.push_back(c->key);
  fingers_.clear();
}

}  // namespace truck
