#include "world/waypoint.h"

#include "platform/runtime.h"
#include "world/world_math.h"

#if __has_include("platform/camera.h") && __has_include("platform/image.h") && __has_include("platform/text_label.h")
#define TRUCK_WAYPOINT_UI 1
#include "platform/camera.h"
#include "platform/image.h"
#include "platform/text_label.h"
#endif

namespace truck {

void Waypoint::start() {
#ifdef TRUCK_WAYPOINT_UI
  iconImg = node().get<Image>();
  uzakText = node().getInChildren<TextLabel>();
#endif
}

void Waypoint::update() {
  if (!hedef) return;  // no goal yet: leave the marker as it was
  uzaklikal();
  CheckOnScreen();
}

void Waypoint::uzaklikal() {
  if (!player || !hedef) return;
  dist = glm::distance(player->transform().position(), hedef->transform().position());
#ifdef TRUCK_WAYPOINT_UI
  if (uzakText) uzakText->text = runtime().device().formatFixed(dist, 1) + "m";
#endif
}

void Waypoint::CheckOnScreen() {
#ifdef TRUCK_WAYPOINT_UI
  if (!cam || !hedef) return;
  Vec3 goal = hedef->transform().position();
  Vec3 toGoal = worldmath::normalizedOrZero(goal - cam->position());
  if (glm::dot(toGoal, cam->forward()) <= 0.f) {
    ToggleUI(false);
    return;
  }
  ToggleUI(true);
  transform().setPosition(cam->worldToScreenPoint(goal));
#endif
}

void Waypoint::ToggleUI(bool on) {
#ifdef TRUCK_WAYPOINT_UI
  if (iconImg) iconImg->setEnabled(on);
  if (uzakText) uzakText->setEnabled(on);
#else
  (void)on;
#endif
}

void Waypoint::describe(Describer& d) {
  d.field("player", player).field("hedef", hedef).field("nekadar", nekadar).field("dist", dist);
#ifdef TRUCK_WAYPOINT_UI
  d.field("cam", cam).field("iconImg", iconImg).field("uzakText", uzakText);
#endif
  d.call("uzaklikal", &Waypoint::uzaklikal)
      .call("CheckOnScreen", &Waypoint::CheckOnScreen)
      .call("ToggleUI", &Waypoint::ToggleUI);
}

}  // namespace truck
