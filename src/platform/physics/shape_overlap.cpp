/*
 * Tests pairs of boxes, spheres and planes for contact and computes their axis-aligned bounds.
 * overlaps() orders each pair so that its helper gets the arguments it expects: a plane goes
 * first, and a box goes before a sphere. The helpers work from the geometry alone and keep no
 * state.
 */
#include "platform/physics/shape_overlap.h"

#include <cmath>

namespace truck {

namespace {

// Separating-axis test of two oriented boxes: the 15 candidate axes.
bool boxBox(const ShapeGeom& a, const ShapeGeom& b) {
  glm::mat3 ua = glm::mat3_cast(a.rotation), ub = glm::mat3_cast(b.rotation);
  // A small slack keeps near-parallel edge axes from reporting a false gap.
  constexpr float kEps = 1e-6f;
  float r[3][3], ar[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The cosine between axis i of a and axis j of b. With this table and t, the whole test runs
      // in a's frame.
      r[i][j] = glm::dot(ua[i], ub[j]);
      ar[i][j] = std::fabs(r[i][j]) + kEps;
    }
  Vec3 d = b.center - a.center;
  float t[3] = {glm::dot(d, ua[0]), glm::dot(d, ua[1]), glm::dot(d, ua[2])};
  const Vec3& ea = a.half;
  const Vec3& eb = b.half;
  // Face axes of a: a gap shows when the centres lie further apart than both reaches together.
  // Unrotated boxes with half extents 0.5 and centres 1.2 apart along x give 1.2 against about
  // 1.0, so they miss.
  for (int i = 0; i < 3; ++i) {
    float ra = ea[i], rb = eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
    if (std::fabs(t[i]) > ra + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j], rb = eb[j];
    if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + rb) return false;
  }
  // Cross products of one edge direction from each box. Without them, boxes that pass each other
  // edge to edge would count as touching. For parallel edges the product vanishes and both sides
  // shrink towards zero, where the slack keeps rounding from deciding.
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j];
      float rb = eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
      float dist = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
      if (dist > ra + rb) return false;
    }
  }
  return true;
}

bool boxSphere(const ShapeGeom& box, const ShapeGeom& s) {
  Vec3 local = glm::inverse(box.rotation) * (s.center - box.center);
  // Clamping in the box's own frame gives its closest point to the sphere's centre. A centre
  // inside the box is its own closest point, so the gap is zero and the shapes overlap.
  Vec3 nearest = glm::clamp(local, -box.half, box.half);
  Vec3 gap = local - nearest;
  return glm::dot(gap, gap) <= s.radius * s.radius;
}

bool sphereSphere(const ShapeGeom& a, const ShapeGeom& b) {
  Vec3 d = a.center - b.center;
  float r = a.radius + b.radius;
  return glm::dot(d, d) <= r * r;
}

// How far the shape reaches below its centre, along the plane's normal.
bool planeShape(const ShapeGeom& plane, const ShapeGeom& s) {
  Vec3 n = plane.rotation * kUp;
  float height = glm::dot(s.center - plane.center, n);
  float reach = 0;
  switch (s.kind) {
    case ShapeGeom::Box: {
      glm::mat3 u = glm::mat3_cast(s.rotation);
      reach = std::fabs(glm::dot(u[0], n)) * s.half.x + std::fabs(glm::dot(u[1], n)) * s.half.y +
              std::fabs(glm::dot(u[2], n)) * s.half.z;
      break;
    }
    case ShapeGeom::Sphere: reach = s.radius; break;
    case ShapeGeom::Plane: {
      // Two planes miss only when parallel and the other's solid side lies above.
      Vec3 m = s.rotation * kUp;
      return glm::dot(n, m) < 1.f - 1e-6f || height <= 0;
    }
  }
  // The height is signed, so a shape entirely below the plane overlaps too. A sphere of radius 0.5
  // touches at height 0.4 or -10 but misses at 0.6.
  return height <= reach;
}

}  // namespace

bool overlaps(const ShapeGeom& a, const ShapeGeom& b) {
  if (a.kind == ShapeGeom::Plane) return planeShape(a, b);
  if (b.kind == ShapeGeom::Plane) return planeShape(b, a);
  if (a.kind == ShapeGeom::Box) return b.kind == ShapeGeom::Box ? boxBox(a, b) : boxSphere(a, b);
  return b.kind == ShapeGeom::Box ? boxSphere(b, a) : sphereSphere(a, b);
}

void shapeBounds(const ShapeGeom& s, Vec3& lo, Vec3& hi) {
  Vec3 ext;
  if (s.kind == ShapeGeom::Plane) {
    // The plane's tilt is ignored: the bounds are the same huge cube around its centre whichever
    // way it faces.
    ext = Vec3(kPlaneReach);
  } else if (s.kind == ShapeGeom::Sphere) {
    ext = Vec3(s.radius);
  } else {
    glm::mat3 u = glm::mat3_cast(s.rotation);
    // Sums what each box axis contributes to world axis k. A cube with half extents 0.5, turned 45
    // degrees about y, reaches about 0.707 along x and z.
    for (int k = 0; k < 3; ++k)
      ext[k] = std::fabs(u[0][k]) * s.half.x + std::fabs(u[1][k]) * s.half.y + std::fabs(u[2][k]) * s.half.z;
  }
  lo = s.center - ext;
  hi = s.center + ext;
}

}  // namespace truck
