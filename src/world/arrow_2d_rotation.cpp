#include "world/arrow_2d_rotation.h"

#include "world/world_math.h"

namespace truck {

Link<Arrow2DRotation> Arrow2DRotation::instance;

void Arrow2DRotation::awake() {
  instance = this;
  node().setActive(false);  // shown by mission mode when a mission starts
}

void Arrow2DRotation::update() {
  if (!_target || !camera) return;
  Vec3 v = _target->transform().position() - camera->transform().position();
  // The height difference plays no part: the arrow turns in the screen plane.
  float heading = worldmath::atan2Deg(v.z, v.x) + camera->transform().eulerY() + rotOffset;
  transform().setRotation(angleAxis(heading, kForward));
}

void Arrow2DRotation::describe(Describer& d) {
  d.staticField("instance", instance)
      .field("_target", _target)
      .field("rotOffset", rotOffset)
      .field("camera", camera);
}

}  // namespace truck
