#include "platform/view/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/media/mesh_renderer.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle_rig.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"

namespace truck {

namespace {

// Heading only: the camera neither rolls nor pitches with the body, and a
// truck reversing keeps its heading, so the camera does not swing round.
Vec3 headingOf(const Transform& t) {
  Vec3 f = t.forward();
  f.y = 0;
  return glm::length(f) > 1e-4f ? glm::normalize(f) : kForward;
}

// Markers and map icons glow: they are no part of a truck's bulk and hide
// nothing.
bool glowing(const MeshRenderer& r) {
  const Material* m = r.drawnMaterial();
  return m && Vec3(m->emission) != Vec3(0.f);
}

// A drawn shape's box: centre, unit axes and half sizes.
struct Box {
  Vec3 centre, axis[3], half;
};

Box boxOf(const MeshRenderer& r) {
  Mat4 m = r.node().transform().localToWorld();
  Box b;
  b.centre = Vec3(m[3]);
  for (int i = 0; i < 3; ++i) {
    Vec3 c = Vec3(m[i]);
    float len = glm::length(c);
    b.axis[i] = len > 1e-6f ? c / len : Vec3(i == 0, i == 1, i == 2);
    b.half[i] = 0.5f * len;
  }
  return b;
}

// Where a ray enters a box grown by r, or a negative number when it misses
// it or starts inside it.
float rayEntersBox(const Box& b, Vec3 from, Vec3 dir, float r) {
  float t0 = 0.f, t1 = 1e30f;
  for (int i = 0; i < 3; ++i) {
    float o = glm::dot(from - b.centre, b.axis[i]), d = glm::dot(dir, b.axis[i]), e = b.half[i] + r;
    if (std::abs(d) < 1e-8f) {
      if (std::abs(o) > e) return -1.f;
      continue;
    }
    float a = (-e - o) / d, c = (e - o) / d;
    if (a > c) std::swap(a, c);
    t0 = std::max(t0, a);
    t1 = std::min(t1, c);
    if (t0 > t1) return -1.f;
  }
  // Starting inside: the camera's own pivot is in there, nothing to avoid.
  bool inside = true;
  for (int i = 0; i < 3; ++i)
    if (std::abs(glm::dot(from - b.centre, b.axis[i])) > b.half[i] + r) inside = false;
  return inside ? -1.f : t0;
}

}  // namespace

SceneNode* FollowCamera::followed() const {
  if (target) return target.get();
  if (!node().scene()) return nullptr;
  VehicleRig* rig = VehicleRig::driven(*node().scene());
  if (!rig) return nullptr;
  RigidBody* body = rig->body();
  return body ? &body->node() : &rig->node();
}

bool FollowCamera::partOfTrain(const SceneNode& n) const {
  for (const SceneNode* p = &n; p; p = p->parent())
    if (p == train_ || (trailer_ && p == trailer_)) return true;
  return false;
}

float FollowCamera::rearReach(const SceneNode& t) {
  trailer_ = nullptr;
  shapes_.clear();
  t.getAllInChildren(shapes_);
  if (auto* rig = t.getInParent<VehicleRig>())
    for (auto& w : rig->extraRearWheels())
      if (w)
        if (auto* body = w->node().getInParent<RigidBody>(); body && body->node().activeInHierarchy()) {
          trailer_ = &body->node();
          trailer_->getAllInChildren(shapes_);
          break;
        }
  const Vec3 origin = t.transform().position();
  const Vec3 back = -headingOf(t.transform());
  // The bare truck ends a little behind its own rearmost wheel; anything
  // further back is towed. A towed trailer's wheels are on a body of its own.
  wheels_.clear();
  t.getAllInChildren(wheels_);
  ownReach_ = -1.f;
  const RigidBody* own = t.getInParent<RigidBody>();
  for (WheelCollider* w : wheels_)
    if (w->enabled() && w->node().getInParent<RigidBody>() == own)
      ownReach_ = std::max(ownReach_, glm::dot(w->node().transform().position() - origin, back) + w->radius + 1.f);
  float reach = 0.f;
  for (MeshRenderer* r : shapes_) {
    if (!r->enabled() || glowing(*r)) continue;
    Box b = boxOf(*r);
    float extent = 0.f;
    for (int i = 0; i < 3; ++i) extent += std::abs(glm::dot(b.axis[i], back)) * b.half[i];
    reach = std::max(reach, glm::dot(b.centre - origin, back) + extent);
  }
  return reach;
}

float FollowCamera::clearDistance(Vec3 from, Vec3 dir, float length) {
  Scene* scene = node().scene();
  if (!scene || length <= 0.f) return length;
  shapes_.clear();
  for (auto& root : scene->roots()) root->getAllInChildren(shapes_);
  float nearest = length;
  for (MeshRenderer* r : shapes_) {
    if (!r->enabled() || r->shape == MeshShape::Plane) continue;
    // See-through shapes and glowing markers do not hide the truck.
    if (const Material* m = r->drawnMaterial(); m && m->color.w < 0.999f) continue;
    if (glowing(*r)) continue;
    Box b = boxOf(*r);
    // Far from the way: not worth the closer look.
    Vec3 toCentre = b.centre - from;
    float along = std::clamp(glm::dot(toCentre, dir), 0.f, length);
    float bound = glm::length(b.half) + clearance;
    if (glm::dot(toCentre - dir * along, toCentre - dir * along) > bound * bound) continue;
    if (partOfTrain(r->node())) continue;
    float hit = rayEntersBox(b, from, dir, clearance);
    if (hit >= 0.f && hit < nearest) nearest = hit;
  }
  return nearest;
}

Vec3 FollowCamera::wanted(const SceneNode& t) const {
  const Transform& tr = t.transform();
  float d = wantedDistance();
  // Further back and more than as much higher: a steeper look down, over
  // the trailer to the road ahead.
  float h = height + (distance > 0.f ? extra_ * 1.6f * height / distance : 0.f);
  return tr.position() - headingOf(tr) * d + kUp * h;
}

void FollowCamera::place(const SceneNode& t, float k) {
  const Transform& tr = t.transform();
  train_ = &t;
  float reach = rearReach(t);
  // Without wheels to tell, the least reach seen is the bare truck's.
  baseReach_ = ownReach_ >= 0.f ? ownReach_ : baseReach_ < 0.f ? reach : std::min(baseReach_, reach);
  extra_ += (std::max(0.f, reach - baseReach_) * trailerFactor - extra_) * k;

  Vec3 p = transform().position();
  p += (wanted(t) - p) * k;
  // Pulled in along the line from the truck rather than through a roof;
  // it glides back out from there once the way is clear.
  Vec3 pivot = tr.position() + kUp * lookHeight;
  Vec3 ray = p - pivot;
  float len = glm::length(ray);
  if (len > 1e-3f) {
    Vec3 dir = ray / len;
    float clear = clearDistance(pivot, dir, len);
    if (clear < len) p = pivot + dir * std::max(clear, 0.f);
  }
  transform().setPosition(p);
  transform().lookAt(tr.position() + headingOf(tr) * lookAhead + kUp * lookHeight);
}

void FollowCamera::start() {
  const SceneNode* t = followed();
  if (!t) return;
  extra_ = 0.f;
  baseReach_ = -1.f;
  place(*t, 1.f);
}

void FollowCamera::lateUpdate() {
  const SceneNode* t = followed();
  if (!t) return;
  place(*t, 1.f - std::exp(-damping * runtime().deltaTime()));
}

void FollowCamera::describe(Describer& d) {
  d.field("target", target)
      .field("distance", distance)
      .field("height", height)
      .field("lookHeight", lookHeight)
      .field("lookAhead", lookAhead)
      .field("damping", damping)
      .field("trailerFactor", trailerFactor)
      .field("clearance", clearance);
}

}  // namespace truck
