#include "world/parket.h"

#include "platform/collider.h"
#include "platform/runtime.h"

namespace truck {

void parket::onTriggerEnter(Collider& other) {
  if (other.node().tag() != "parkyap") return;
  if (TimerCountMen) TimerCountMen->setActive(true);
  runtime().log().line("degidiii");
}

void parket::describe(Describer& d) { d.field("TimerCountMen", TimerCountMen); }

}  // namespace truck
