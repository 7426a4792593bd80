#include "driving/easter_egg.h"

#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

void easterEgg::onTriggerEnter(Collider&) {
  PrefStore& store = runtime().store();
  // The stored latch keeps one visit from collecting twice (a truck has
  // several colliders), and survives a run that ended inside an egg.
  if (store.getInt(keys::kEasterControl) > 0) return;
  if (eggsPanel) eggsPanel->setActive(true);
  store.setInt(keys::kEasterEgg, store.getInt(keys::kEasterEgg) + 1);
  runtime().setTimeScale(0.f);
  store.setInt(keys::kEasterControl, 2);
}

void easterEgg::onTriggerExit(Collider&) {
  runtime().store().setInt(keys::kEasterControl, 0);
  scene().destroy(node());
}

void easterEgg::describe(Describer& d) { d.field("eggsPanel", eggsPanel); }

}  // namespace truck
