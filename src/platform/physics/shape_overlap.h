// Exact overlap tests between collider shapes (oriented boxes and spheres):
// they confirm what the broadphase's padded bounding boxes only suggest, so
// a trigger fires on touch and not a margin early. Touching counts.
#pragma once
#include "platform/core/math.h"

namespace truck {

struct ShapeGeom {
  enum Kind { Box, Sphere } kind = Box;
  Vec3 center{0.f};              // world
  Quat rotation = identityQuat();  // world (boxes)
  Vec3 half{0.5f};               // box half extents, world units
  float radius = 0.5f;           // sphere radius, world units
};

bool overlaps(const ShapeGeom& a, const ShapeGeom& b);
// World-space bounds of the shape.
void shapeBounds(const ShapeGeom& s, Vec3& lo, Vec3& hi);

}  // namespace truck
