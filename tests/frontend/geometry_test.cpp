// The pure geometry of the front end: how the scene's screen fits the
// window, and the primitive shapes the renderer draws.
#include <gtest/gtest.h>

#include "frontend/primitive_meshes.h"
#include "frontend/screen_mapping.h"

namespace truck {
namespace {

TEST(ScreenMapping, TheScreenFitsTheWindowEvenlyAndCentred) {
  struct Case {
    const char* what;
    Vec2 window;
    float scale;
    Vec2 offset;
  } cases[] = {
      {"same size", {1280, 720}, 1.f, {0, 0}},
      {"twice as large", {2560, 1440}, 2.f, {0, 0}},
      {"wider: bars at the sides", {1600, 720}, 1.f, {160, 0}},
      {"taller: bars above and below", {1280, 1024}, 1.f, {0, 152}},
      {"smaller", {640, 480}, 0.5f, {0, 60}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenMapping m = ScreenMapping::fit({1280, 720}, c.window, c.window);
    EXPECT_FLOAT_EQ(m.scale, c.scale);
    EXPECT_FLOAT_EQ(m.offset.x, c.offset.x);
    EXPECT_FLOAT_EQ(m.offset.y, c.offset.y);
    // Screen pixels count up from the bottom; window points down from the top.
    Vec2 bottomLeft = m.toWindow({0, 0});
    EXPECT_FLOAT_EQ(bottomLeft.x, c.offset.x);
    EXPECT_FLOAT_EQ(bottomLeft.y, c.window.y - c.offset.y);
    for (Vec2 p : {Vec2(0, 0), Vec2(640, 360), Vec2(1280, 720), Vec2(17.5f, 700)}) {
      Vec2 back = m.fromWindow(m.toWindow(p));
      EXPECT_NEAR(back.x, p.x, 1e-3f);
      EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
  }
}

TEST(ScreenMapping, RectanglesBecomeWindowCornersAndGlViewports) {
  // A high-density window: 2 drawable pixels a point.
  ScreenMapping m = ScreenMapping::fit({1280, 720}, {1600, 720}, {3200, 1440});
  Vec2 tl, br;
  m.rectToWindow({100, 200}, {300, 100}, tl, br);
  EXPECT_EQ(tl, Vec2(260, 420));
  EXPECT_EQ(br, Vec2(560, 520));
  // GL counts pixels from the bottom-left of the drawable.
  EXPECT_EQ(m.glViewport({100, 200, 300, 100}), glm::ivec4(520, 400, 600, 200));
  EXPECT_EQ(m.glViewport({0, 0, 1280, 720}), glm::ivec4(320, 0, 2560, 1440));
}

TEST(PrimitiveMeshes, EachShapeIsOneUnitAcrossWithOutwardNormalsAndCounterClockwiseFaces) {
  for (MeshShape shape : {MeshShape::Box, MeshShape::Cylinder, MeshShape::Sphere, MeshShape::Plane}) {
    SCOPED_TRACE(meshShapeName(shape));
    MeshData m = makePrimitiveMesh(shape);
    ASSERT_FALSE(m.vertices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    Vec3 lo(1e9f), hi(-1e9f);
    for (auto& v : m.vertices) {
      Vec3 p(v.position[0], v.position[1], v.position[2]), n(v.normal[0], v.normal[1], v.normal[2]);
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
      EXPECT_NEAR(glm::length(n), 1.f, 1e-4f);
      // Outward: away from the centre (the plane's up is its outside).
      if (shape != MeshShape::Plane) {
        EXPECT_GE(glm::dot(n, p), -1e-4f);
      }
    }
    Vec3 want = shape == MeshShape::Plane ? Vec3(1, 0, 1) : Vec3(1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(hi[k] - lo[k], want[k], 1e-4f) << k;
    EXPECT_NEAR(glm::length(hi + lo), 0.f, 1e-4f) << "centred";
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      auto at = [&](size_t k) {
        auto& v = m.vertices[m.indices[i + k]];
        return Vec3(v.position[0], v.position[1], v.position[2]);
      };
      auto& v0 = m.vertices[m.indices[i]];
      Vec3 n(v0.normal[0], v0.normal[1], v0.normal[2]);
      Vec3 a = at(0), b = at(1), c = at(2);
      Vec3 face = glm::cross(b - a, c - a);
      if (glm::length(face) < 1e-7f) continue;  // sliver at a sphere's pole
      // In this left-handed world a face that reads counter-clockwise from
      // outside has its right-handed cross product pointing inwards.
      EXPECT_LT(glm::dot(face, n), 0.f) << "triangle " << i / 3;
    }
  }
}

}  // namespace
}  // namespace truck
