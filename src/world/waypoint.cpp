#include "world/waypoint.h"

#include "platform/view/camera.h"
#include "platform/ui/image.h"
#include "platform/scene/runtime.h"
#include "platform/ui/text_label.h"
#include "world/world_math.h"

namespace truck {

void Waypoint::start() {
  iconImg = node().get<Image>();
  uzakText = node().getInChildren<TextLabel>();
}

void Waypoint::update() {
  if (!hedef) return;  // no goal yet: leave the marker as it was
  uzaklikal();
  CheckOnScreen();
}

void Waypoint::uzaklikal() {
  if (!player || !hedef) return;
  dist = glm::distance(player->transform().position(), hedef->transform().position());
  if (!uzakText) return;
  // Into the label's own string: the distance changes every frame.
  runtime().device().formatFixedInto(uzakText->text, dist, 1);
  uzakText->text += 'm';
}

void Waypoint::CheckOnScreen() {
  if (!cam || !hedef) return;
  Vec3 goal = hedef->transform().position();
  Vec3 toGoal = worldmath::normalizedOrZero(goal - cam->position());
  // Level with or behind the camera: the projection would mirror it on screen.
  if (glm::dot(toGoal, cam->forward()) <= 0.f) {
    ToggleUI(false);
    return;
  }
  ToggleUI(true);
  // Not clamped to the screen: a goal outside the view puts the marker off screen.
  transform().setPosition(cam->worldToScreenPoint(goal));
}

void Waypoint::ToggleUI(bool on) {
  if (iconImg) iconImg->setEnabled(on);
  if (uzakText) uzakText->setEnabled(on);
}

void Waypoint::describe(Describer& d) {
  d.field("iconImg", iconImg)
      .field("uzakText", uzakText)
      .field("player", player)
      .field("hedef", hedef)
      .field("cam", cam)
      .field("nekadar", nekadar)
      .field("dist", dist)
      .call("uzaklikal", &Waypoint::uzaklikal)
      .call("CheckOnScreen", &Waypoint::CheckOnScreen)
      .call("ToggleUI", &Waypoint::ToggleUI);
}

}  // namespace truck
