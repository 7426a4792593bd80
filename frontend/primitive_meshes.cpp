/*
 * Builds the vertex and index lists of the unit shapes on the processor. Flat faces come from
 * addQuad, while round shapes are rings of points taken from sines and cosines. Vertices are
 * shared only where neighbouring triangles should shade smoothly, and are repeated where normals
 * differ. Indices are 16 bits wide, which the fixed segment counts chosen in makePrimitiveMesh
 * stay far below.
 */
#include "frontend/primitive_meshes.h"

#include <cmath>

namespace truck {

namespace {

constexpr float kPi = 3.14159265358979f;

// Appends four vertices of its own for each quad, so that edges between faces stay sharp. The
// corners run origin, u, u+v, v, and n has to be the outward unit normal, as it is stored without
// a check.
void addQuad(MeshData& m, Vec3 origin, Vec3 u, Vec3 v, Vec3 n) {
  auto base = static_cast<uint16_t>(m.vertices.size());
  Vec3 corners[4] = {origin, origin + u, origin + u + v, origin + v};
  for (Vec3 c : corners) m.vertices.push_back({{c.x, c.y, c.z}, {n.x, n.y, n.z}});
  // The world is left-handed: u then v turning clockwise about n reads
  // counter-clockwise on screen from outside.
  for (uint16_t i : {0, 2, 1, 0, 3, 2}) m.indices.push_back(static_cast<uint16_t>(base + i));
}

// Six quads give 24 vertices and 36 indices.
MeshData box() {
  MeshData m;
  const Vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
  // Each face: a corner, two edges, the outward normal.
  addQuad(m, {-0.5f, -0.5f, 0.5f}, X, Y, Z);
  addQuad(m, {0.5f, -0.5f, -0.5f}, -X, Y, -Z);
  addQuad(m, {0.5f, -0.5f, 0.5f}, -Z, Y, X);
  addQuad(m, {-0.5f, -0.5f, -0.5f}, Z, Y, -X);
  addQuad(m, {-0.5f, 0.5f, 0.5f}, X, -Z, Y);
  addQuad(m, {-0.5f, -0.5f, -0.5f}, X, Z, -Y);
  return m;
}

MeshData plane() {
  MeshData m;
  addQuad(m, {-0.5f, 0.f, 0.5f}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0});
  return m;
}

// The first column is repeated at the end, so indices need no wrapping. With 24 segments the side
// has 50 vertices and each cap 26, which makes 102 vertices and 288 indices.
MeshData cylinder(int segments) {
  MeshData m;
  auto at = [&](int i) {
    float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    return Vec2(std::sin(a), std::cos(a));
  };
  // Side: a ring of quads with smooth normals.
  for (int i = 0; i <= segments; ++i) {
    Vec2 d = at(i);
    m.vertices.push_back({{0.5f * d.x, -0.5f, 0.5f * d.y}, {d.x, 0, d.y}});
    m.vertices.push_back({{0.5f * d.x, 0.5f, 0.5f * d.y}, {d.x, 0, d.y}});
  }
  for (int i = 0; i < segments; ++i) {
    // Even numbers are the lower ring and odd ones the upper: 0, 1 and 3 are lower, upper and next
    // upper.
    auto b = static_cast<uint16_t>(2 * i);
    for (int k : {0, 1, 3, 0, 3, 2}) m.indices.push_back(static_cast<uint16_t>(b + k));
  }
  // Caps: fans around a centre vertex.
  for (float y : {0.5f, -0.5f}) {
    auto centre = static_cast<uint16_t>(m.vertices.size());
    // Caps get their own vertices, because their normals point along y while those of the side
    // point outwards.
    m.vertices.push_back({{0, y, 0}, {0, y > 0 ? 1.f : -1.f, 0}});
    for (int i = 0; i <= segments; ++i) {
      Vec2 d = at(i);
      m.vertices.push_back({{0.5f * d.x, y, 0.5f * d.y}, {0, y > 0 ? 1.f : -1.f, 0}});
    }
    for (int i = 0; i < segments; ++i) {
      auto a = static_cast<uint16_t>(centre + 1 + i), b = static_cast<uint16_t>(centre + 2 + i);
      // The ring turns clockwise seen from above.
      if (y > 0) m.indices.insert(m.indices.end(), {centre, b, a});
      else m.indices.insert(m.indices.end(), {centre, a, b});
    }
  }
  return m;
}

// Rows run from the top pole down. With 20 slices and 12 stacks there are 13 rows of 21 vertices,
// 273 in all, and 1440 indices. Each pole is a whole row at one point, so one triangle of every
// quad touching it has no area.
MeshData sphere(int slices, int stacks) {
  MeshData m;
  for (int s = 0; s <= stacks; ++s) {
    float polar = kPi * static_cast<float>(s) / static_cast<float>(stacks);
    for (int i = 0; i <= slices; ++i) {
      float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(slices);
      Vec3 n{std::sin(polar) * std::sin(a), std::cos(polar), std::sin(polar) * std::cos(a)};
      m.vertices.push_back({{0.5f * n.x, 0.5f * n.y, 0.5f * n.z}, {n.x, n.y, n.z}});
    }
  }
  const int row = slices + 1;
  for (int s = 0; s < stacks; ++s)
    for (int i = 0; i < slices; ++i) {
      auto a = static_cast<uint16_t>(s * row + i), b = static_cast<uint16_t>(a + row);
      m.indices.insert(m.indices.end(), {a, static_cast<uint16_t>(a + 1), b});
      m.indices.insert(m.indices.end(), {static_cast<uint16_t>(a + 1), static_cast<uint16_t>(b + 1), b});
    }
  return m;
}

}  // namespace

MeshData makePrimitiveMesh(MeshShape shape) {
  switch (shape) {
    case MeshShape::Box: return box();
    case MeshShape::Cylinder: return cylinder(24);
    case MeshShape::Sphere: return sphere(20, 12);
    case MeshShape::Plane: return plane();
  }
  // A value outside the enumeration still gets a mesh to draw.
  return box();
}

}  // namespace truck
