/*
 * Saves the wait and aims at the start point when created. Each physics step then moves the
 * platform along the stored direction while it is travelling, tests for arrival and runs down the
 * wait; when that is over, the other end becomes the destination and travel resumes.
 */
#include "world/moving_platform.h"

#include "platform/physics/rigid_body.h"
#include "platform/scene/runtime.h"
#include "world/world_math.h"

namespace truck {

void MovingPlatform::awake() {
  // timerDown is used up while waiting, so the full wait is kept here to refill it.
  timerDownConst = timerDown;
  setDestination(startPos);
}

void MovingPlatform::setDestination(Link<SceneNode> to) {
  destination = to;
  // With either node missing the direction is zero, so a travelling platform does not drift on
  // along its old course.
  if (platform && destination)
    direction = worldmath::normalizedOrZero(destination->transform().position() - platform->transform().position());
  else
    direction = Vec3(0.f);
}

void MovingPlatform::fixedUpdate() {
  if (!platform || !destination) return;
  float dt = runtime().fixedDeltaTime();
  float step = platformSpeed * dt;
  if (isMoved) {
    Vec3 next = platformAt_.of(*platform) + direction * step;
    // The body carries riders along; a platform without one just moves.
    if (auto* body = platform->get<RigidBody>()) body->movePosition(next);
    else platform->transform().setPosition(next);
  }
  // Within one step's travel counts as there: the platform is not snapped.
  if (glm::distance(platformAt_.of(*platform), destinationAt_.of(*destination)) < step) {
    // Runs on each waiting step, not just on arrival, as the resting platform stays within range.
    // A wait of 0.05 s with 0.02 s steps leaves 0.03, 0.01, then -0.01, so the third step turns it
    // round.
    isMoved = false;
    timerDown -= dt;
    if (timerDown < 0.f) {
      setDestination(destination == startPos.get() ? endPos : startPos);
      isMoved = true;
      timerDown = timerDownConst;
    }
  }
}

void MovingPlatform::describe(Describer& d) {
  d.field("platformMesh", platformMesh)
      .field("platform", platform)
      .field("startPos", startPos)
      .field("endPos", endPos)
      .field("platformSpeed", platformSpeed)
      .field("timerDown", timerDown)
      .field("isMoved", isMoved)
      .field("timerDownConst", timerDownConst)
      .field("direction", direction)
      .field("destination", destination);
}

}  // namespace truck
