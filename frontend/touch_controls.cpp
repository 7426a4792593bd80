#include "frontend/touch_controls.h"

#include <algorithm>

#include "platform/physics/vehicle_rig.h"
#include "platform/scene/scene.h"
#include "platform/ui/rect_transform.h"
#include "platform/view/follow_camera.h"

namespace truck {

TouchControls::TouchControls(Vec2 screen) { layout(screen); }

void TouchControls::layout(Vec2 screen) {
  if (screen == screen_) return;
  screen_ = screen;
  // Thumb-sized for a phone held sideways, scaled with the screen's height,
  // and clear of what the driving scenes keep at the edges: steering at the
  // lower left above the more-games button, the pedals at the bottom left
  // of the right-hand column of buttons and the minimap.
  const float u = screen.y / 720.f, m = 24.f * u, s = 150.f * u, promo = 72.f * u, column = 274.f * u;
  const float gas = screen.x - column - s, brake = gas - m - s;
  controls_ = {
      {"a", "<", {{m, promo}, {s, s}}},
      {"d", ">", {{2 * m + s, promo}, {s, s}}},
      {"s", "BRAKE", {{brake, m}, {s, s}}},
      {"w", "GAS", {{gas, m}, {s, 1.45f * s}}},
      {"space", "HANDBRAKE", {{brake, m + s + 0.5f * m}, {s, 0.4f * s}}},
  };
}

void TouchControls::update(const Scene& scene, Vec2 screen) {
  layout(screen);
  // A modal panel (pause, the big map, a result) takes every touch itself.
  shown_ = false;
  if (!device_) return;
  for (const RectTransform* r : scene.findAll<RectTransform>())
    if (r->modal && r->isActiveAndEnabled()) return;
  // A truck the player drives is one a chase camera follows: a showroom's
  // truck on wheels is looked at, not driven.
  for (const FollowCamera* cam : scene.findAll<FollowCamera>()) {
    const SceneNode* n = cam->isActiveAndEnabled() ? cam->followed() : nullptr;
    const VehicleRig* rig = n ? n->getInChildren<VehicleRig>() : nullptr;
    shown_ = shown_ || (rig && rig->isActiveAndEnabled() && rig->drivable());
  }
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
