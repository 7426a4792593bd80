/*
 * Turns a trigger contact into a change of screens. The tag on the other collider's node picks the
 * screen to open, and the driving controls are hidden along with it; a node with neither tag
 * changes nothing.
 */
#include "garage/modifiye.h"

#include "garage/node_list.h"
#include "platform/physics/collider.h"
#include "platform/view/quality_settings.h"
#include "platform/scene/runtime.h"

namespace truck {

void modifiye::start() { QualitySettings::of(runtime()).setLevel(0); }

void modifiye::onTriggerEnter(Collider& other) {
  const SceneNode& zone = other.node();
  if (zone.compareTag("modifiye")) {
    setActive(modifiyeekran, true);
    setActive(kontrolpaneli, false);
  }
  if (zone.compareTag("parkyap")) {
    setActive(levelatla, true);
    setActive(kontrolpaneli, false);
  }
}

void modifiye::describe(Describer& d) {
  d.field("modifiyeekran", modifiyeekran).field("kontrolpaneli", kontrolpaneli).field("levelatla", levelatla);
}

}  // namespace truck
