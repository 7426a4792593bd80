/*
 * Toggles the job trailer on the stored trailer flag: at 0 it shows one drawn at random and sets
 * 1, at 1 it hides the whole list and sets 0. The pick is not remembered, which is why hiding goes
 * through every entry.
 */
#include "career/trailer_manager_creer.h"

#include <algorithm>

#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

void trailerManagerCreer::trailerManagment() {
  PrefStore& store = runtime().store();
  int state = store.getInt(keys::kTrailerInt);
  if (state == 0) {
    // Only the first three are job trailers; later entries never show here.
    int choices = std::min(3, static_cast<int>(dorseler.size()));
    if (choices > 0) {
      // range leaves out its upper bound: with two trailers listed, choices is 2 and the index is
      // 0 or 1.
      auto& pick = dorseler[static_cast<size_t>(runtime().random().range(0, choices))];
      if (pick) pick->setActive(true);
    }
    store.setInt(keys::kTrailerInt, 1);
  } else if (state == 1) {
    for (auto& d : dorseler)
      if (d) d->setActive(false);
    store.setInt(keys::kTrailerInt, 0);
  }
}

void trailerManagerCreer::describe(Describer& d) {
  d.field("dorseler", dorseler)
      .field("trailerButton", trailerButton)
      .call("trailerManagment", &trailerManagerCreer::trailerManagment);
}

}  // namespace truck
