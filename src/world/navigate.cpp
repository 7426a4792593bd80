/*
 * Finds the vehicle rig's node at start; each update then expresses the waypoint in that node's
 * frame and applies the resulting angle as the arrow's roll. Nothing turns while the arrow,
 * waypoint or truck is missing.
 */
#include "world/navigate.h"

#include "platform/scene/scene.h"
#include "platform/physics/vehicle_rig.h"
#include "world/world_math.h"

namespace truck {

void NAVIGATE::start() {
  if (auto* rig = scene().find<VehicleRig>()) playerTransform = &rig->node();
}

void NAVIGATE::update() {
  if (!waypoint || !arrow || !playerTransform) return;
  Vec3 p = playerTransform->transform().inverseTransformPoint(waypoint->transform().position());
  // The angle is measured from the up axis: a point straight up gives 0 + 180 = 180, one straight
  // to the right 90 + 180 = 270.
  float theta = worldmath::atan2Deg(p.x, p.y) + 180.f;
  // quatFromEuler({0, 150, theta}), its fixed heading and pitch worked out once.
  static const Quat kLean = headingPitch(150.f, 0.f);
  arrow->transform().setLocalRotation(withRoll(kLean, theta));
}

void NAVIGATE::describe(Describer& d) {
  d.field("arrow", arrow).field("playerTransform", playerTransform).field("waypoint", waypoint);
}

}  // namespace truck
