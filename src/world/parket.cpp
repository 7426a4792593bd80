/*
 * Tells colliders apart by their node's tag and ignores the rest. A matching entry writes a log
 * line even when no display is linked.
 */
#include "world/parket.h"

#include "platform/physics/collider.h"
#include "platform/scene/runtime.h"

namespace truck {

void parket::onTriggerEnter(Collider& other) {
  if (other.node().tag() != "parkyap") return;
  if (TimerCountMen) TimerCountMen->setActive(true);
  runtime().log().line("degidiii");
}

void parket::describe(Describer& d) { d.field("TimerCountMen", TimerCountMen); }

}  // namespace truck
