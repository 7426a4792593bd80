/*
 * Describes the inherited links, then the inherited lists, adding no fields.
 */
#include "promo/app_system.h"

namespace truck {

void AppSystem::describe(Describer& d) {
  describeLinks(d);
  describeLists(d);
}

}  // namespace truck
