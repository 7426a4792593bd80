#include "driving/fuel.h"

namespace truck {

void fuel::onTriggerStay(Collider&) {
  if (fuelCanvas) fuelCanvas->setActive(true);
}

void fuel::onTriggerExit(Collider&) {
  if (fuelCanvas) fuelCanvas->setActive(false);
  if (fuelPanel) fuelPanel->setActive(false);
  // Ready to open the panel again on the next visit.
  if (fuelButton) fuelButton->setActive(true);
}

void fuel::describe(Describer& d) {
  d.field("fuelCanvas", fuelCanvas).field("fuelPanel", fuelPanel).field("fuelButton", fuelButton);
}

}  // namespace truck
