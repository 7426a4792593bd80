// Shape against shape: the exact tests that decide a trigger overlap.
#include <gtest/gtest.h>

#include "platform/physics/shape_overlap.h"

namespace truck {
namespace {

// Takes half extents, not full sizes, and Euler angles in degrees: Vec3(1.f) makes a box 2 wide.
ShapeGeom box(Vec3 c, Vec3 half, Vec3 euler = Vec3(0.f)) {
  ShapeGeom g;
  g.kind = ShapeGeom::Box;
  g.center = c;
  g.half = half;
  g.rotation = quatFromEuler(euler);
  return g;
}
ShapeGeom sphere(Vec3 c, float r) {
  ShapeGeom g;
  g.kind = ShapeGeom::Sphere;
  g.center = c;
  g.radius = r;
  return g;
}

TEST(ShapeOverlap, DecidesTouchingExactly) {
  struct Case {
    const char* what;
    ShapeGeom a, b;
    bool touch;
  };
  // The turned boxes reach √2 = 1.414 along an axis. At 2.3 the corner comes to 0.886, inside the
  // face at 1. On the diagonal the centres are 3.25 apart but the boxes fill only 1.414 + 1,
  // though their bounds overlap. The crossed edges meet at 1.414 against 2.8 - 1.414 = 1.386; at
  // 2.9 only the cross product of the two edges separates them, since every face direction still
  // overlaps. The sphere off a corner is 0.4·√3 = 0.693 away, beyond its radius of 0.6.
  const Case cases[] = {
      {"boxes face to face", box(Vec3(0.f), Vec3(1.f)), box(Vec3(2, 0, 0), Vec3(1.f)), true},
      {"boxes a hair apart", box(Vec3(0.f), Vec3(1.f)), box(Vec3(2.001f, 0, 0), Vec3(1.f)), false},
      {"one box inside another", box(Vec3(0.f), Vec3(5.f)), box(Vec3(1, 1, 1), Vec3(0.5f)), true},
      {"turned box whose corner reaches", box(Vec3(0.f), Vec3(1.f)), box(Vec3(2.3f, 0, 0), Vec3(1.f), Vec3(0, 45, 0)), true},
      {"turned box whose bounds reach but edge does not", box(Vec3(0.f), Vec3(1.f)),
       box(Vec3(2.3f, 2.3f, 0), Vec3(1.f), Vec3(0, 0, 45)), false},
      {"edge against edge, crossed", box(Vec3(0.f), Vec3(1.f), Vec3(45, 0, 0)),
       box(Vec3(0, 2.8f, 0), Vec3(1.f), Vec3(0, 0, 45)), true},
      {"edge against edge, apart", box(Vec3(0.f), Vec3(1.f), Vec3(45, 0, 0)),
       box(Vec3(0, 2.9f, 0), Vec3(1.f), Vec3(0, 0, 45)), false},
      {"sphere on a face", box(Vec3(0.f), Vec3(1.f)), sphere(Vec3(0, 1.5f, 0), 0.5f), true},
      {"sphere off a corner", box(Vec3(0.f), Vec3(1.f)), sphere(Vec3(1.4f, 1.4f, 1.4f), 0.6f), false},
      {"sphere round a corner", box(Vec3(0.f), Vec3(1.f)), sphere(Vec3(1.3f, 1.3f, 1.3f), 0.6f), true},
      {"sphere in a turned box", box(Vec3(0.f), Vec3(2, 0.5f, 2), Vec3(0, 30, 0)), sphere(Vec3(1, 0, 1), 0.1f), true},
      {"spheres touching", sphere(Vec3(0.f), 1.f), sphere(Vec3(0, 0, 2), 1.f), true},
      {"spheres apart", sphere(Vec3(0.f), 1.f), sphere(Vec3(0, 0, 2.01f), 1.f), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(overlaps(c.a, c.b), c.touch);
    // Swapped as well, since the answer must not depend on which shape comes first.
    EXPECT_EQ(overlaps(c.b, c.a), c.touch);
  }
}

TEST(ShapeOverlap, BoundsHoldTheTurnedShape) {
  Vec3 lo, hi;
  shapeBounds(box(Vec3(1, 2, 3), Vec3(1, 1, 1), Vec3(0, 45, 0)), lo, hi);
  // Turned 45 degrees about y, a half size of 1 spreads to √2 in x but stays 1 in y.
  EXPECT_NEAR(hi.x - 1, std::sqrt(2.f), 1e-5f);
  EXPECT_NEAR(hi.y - 2, 1.f, 1e-5f);
  shapeBounds(sphere(Vec3(0.f), 2.f), lo, hi);
  EXPECT_EQ(lo, Vec3(-2.f));
}

}  // namespace
}  // namespace truck
