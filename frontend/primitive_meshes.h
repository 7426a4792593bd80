// The four primitive shapes a MeshRenderer draws, each one unit across and
// centred on its node: a cube, a cylinder standing along y, a sphere, and a
// plane lying flat and facing up. Triangles wind counter-clockwise seen
// from outside.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/media/mesh_renderer.h"

namespace truck {

struct MeshVertex {
  float position[3];
  float normal[3];
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;
};

MeshData makePrimitiveMesh(MeshShape shape);

}  // namespace truck
