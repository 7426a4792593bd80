/*
 * Only hands the fork's travel fields to the describer; no per-frame work is done here.
 */
#include "world/helped_fork.h"

namespace truck {

void HelpedFork::describe(Describer& d) {
  d.field("platformMesh", platformMesh)
      .field("fork", fork)
      .field("mast", mast)
      .field("startPos", startPos)
      .field("endPos", endPos);
}

}  // namespace truck
