/*
 * Each late update moves part of the way to the goal position, then turns part of the way towards
 * the target. The move comes first because the look direction is measured from the new position.
 */
#include "world/minimap_cam.h"

#include "world/world_math.h"

namespace truck {

Vec3 MinimapCam::goalPosition() const {
  if (!target) return transform().position();
  const Transform& t = target->transform();
  // For a target at the origin with forward (0, 0, 1), distance 10 and height 5 give (0, 5, -10).
  return t.position() - t.forward() * distance + kUp * height;
}

void MinimapCam::lateUpdate() {
  if (!target) return;
  Transform& self = transform();
  // Fractions per frame, not per second: the lag follows the frame rate.
  Vec3 pos = worldmath::lerp(self.position(), goalPosition(), moveDamping);
  self.setPosition(pos);
  Quat goal = lookRotation(target->transform().position() - pos, kUp);
  self.setRotation(worldmath::nlerp(self.rotation(), goal, rotationDamping));
}

void MinimapCam::describe(Describer& d) {
  d.field("target", target)
      .field("distance", distance)
      .field("height", height)
      .field("rotationDamping", rotationDamping)
      .field("moveDamping", moveDamping);
}

}  // namespace truck
