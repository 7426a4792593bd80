#include "platform/view/follow_camera.h"

#include <cmath>

#include "platform/scene/runtime.h"

namespace truck {

Vec3 FollowCamera::wanted() const {
  const Transform& t = target->transform();
  // Heading only: the camera neither rolls nor pitches with the body.
  Vec3 back = t.forward();
  back.y = 0;
  back = glm::length(back) > 1e-4f ? glm::normalize(back) : kForward;
  return t.position() - back * distance + kUp * height;
}

void FollowCamera::start() {
  if (!target) return;
  transform().setPosition(wanted());
  transform().lookAt(target->transform().position() + kUp * lookHeight);
}

void FollowCamera::lateUpdate() {
  if (!target) return;
  float k = 1.f - std::exp(-damping * runtime().deltaTime());
  Vec3 p = transform().position();
  transform().setPosition(p + (wanted() - p) * k);
  transform().lookAt(target->transform().position() + kUp * lookHeight);
}

void FollowCamera::describe(Describer& d) {
  d.field("target", target).field("distance", distance).field("height", height).field("lookHeight", lookHeight)
      .field("damping", damping);
}

}  // namespace truck
