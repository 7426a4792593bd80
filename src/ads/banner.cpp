/*
 * Binds the banner's two empty operations to their text names.
 */
#include "ads/banner.h"

namespace truck {

void banner::describe(Describer& d) { d.call("bannerac", &banner::bannerac).call("bannerkapat", &banner::bannerkapat); }

}  // namespace truck
