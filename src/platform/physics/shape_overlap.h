// Exact overlap tests between collider shapes (oriented boxes, spheres and
// planes, which are solid below):
// they confirm what the broadphase's padded bounding boxes only suggest, so
// a trigger fires on touch and not a margin early. Touching counts.
#pragma once
#include "platform/core/math.h"

namespace truck {

struct ShapeGeom {
  enum Kind { Box, Sphere, Plane } kind = Box;
  Vec3 center{0.f};              // world; a point of a plane
  Quat rotation = identityQuat();  // world (boxes; a plane faces its up axis)
  Vec3 half{0.5f};               // box half extents, world units
  float radius = 0.5f;           // sphere radius, world units
};

bool overlaps(const ShapeGeom& a, const ShapeGeom& b);
// How far a plane's bounds reach each way: far past any scene.
inline constexpr float kPlaneReach = 1e6f;
// World-space bounds of the shape.
void shapeBounds(const ShapeGeom& s, Vec3& lo, Vec3& hi);

}  // namespace truck
