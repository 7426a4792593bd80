/*
 * Takes its own node as target at start, then each update turns it by dir times speed times frame
 * time.
 */
#include "world/rotator.h"

#include "platform/scene/runtime.h"

namespace truck {

void Rotator::start() { target = &node(); }

void Rotator::update() {
  if (target) target->transform().rotate(turn_(dir * speed * runtime().deltaTime()), false);
}

void Rotator::describe(Describer& d) { d.field("target", target).field("dir", dir).field("speed", speed); }

}  // namespace truck
