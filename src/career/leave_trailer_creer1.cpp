/*
 * Switches the leave-trailer button on at a trigger entry and off at an exit, without looking at
 * which collider it was; an unset button link is skipped.
 */
#include "career/leave_trailer_creer1.h"

#include "platform/scene/scene_node.h"

namespace truck {

void leaveTrailerCreer1::onTriggerEnter(Collider&) {
  if (leaveTrailerButton) leaveTrailerButton->setActive(true);
}

void leaveTrailerCreer1::onTriggerExit(Collider&) {
  if (leaveTrailerButton) leaveTrailerButton->setActive(false);
}

void leaveTrailerCreer1::describe(Describer& d) { d.field("leaveTrailerButton", leaveTrailerButton); }

}  // namespace truck
