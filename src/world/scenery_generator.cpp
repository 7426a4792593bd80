/*
 * Builds the scenery in one pass when the node wakes: seeds the generator, notes the places to
 * keep clear, then makes buildings, trees, posts and masts in that order. Buildings and trees draw
 * from one shared random state, so an added, removed or reordered draw changes everything drawn
 * after it. Posts and masts draw nothing and follow from the fields alone. Each piece goes through
 * shape(), which makes the shared materials on its first call.
 */
#include "world/scenery_generator.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "platform/media/material.h"
#include "platform/media/mesh_renderer.h"
#include "platform/scene/scene.h"

namespace truck {

namespace {

// Walls, roofs, trunks, leaves, posts and the masts' lamps: a few shared
// materials, so the renderer batches everything built.
const std::array<Color, 9> kPalette = {{{0.72f, 0.68f, 0.6f, 1.f},
                                         {0.55f, 0.57f, 0.62f, 1.f},
                                         {0.78f, 0.52f, 0.38f, 1.f},
                                         {0.86f, 0.84f, 0.78f, 1.f},
                                         {0.42f, 0.3f, 0.2f, 1.f},
                                         {0.2f, 0.42f, 0.18f, 1.f},
                                         {0.28f, 0.5f, 0.22f, 1.f},
                                         {0.8f, 0.8f, 0.82f, 1.f},
                                         {0.25f, 0.25f, 0.28f, 1.f}}};
// Indices into materials_, in the palette's order: walls 0 to 3, leaves 5 and 6. kLamp is 9, one
// past the palette, because shape() appends the lamp after it.
constexpr size_t kWalls = 0, kWallKinds = 4, kTrunk = 4, kLeaves = 5, kLeafKinds = 2, kPost = 7, kMast = 8,
                 kLamp = kPalette.size();

// Distance from v to the nearest multiple of spacing: 1990 with spacing 2000 leaves 1990, and the
// smaller of 1990 and 10 is 10. Spacing must be above zero; callers test that first.
float wrapDistance(float v, float spacing) {
  float m = std::fmod(std::fabs(v), spacing);
  return std::min(m, spacing - m);
}

}  // namespace

uint32_t SceneryGenerator::next() {
  // xorshift32: tiny, and the same sequence everywhere for a seed.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

// The top 24 bits fit a float exactly, so the factor runs from 0 up to, but not including, 1.
float SceneryGenerator::uniform(float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(next() >> 8) * (1.f / 16777216.f);
}

// Treats the thing to build as a circle. With the default roads, x = 1960 is 40 from the road at
// 2000: a radius of 4 needs 34 and passes, a radius of 21 needs 51 and is blocked. A roadSpacing
// of 0 or less turns the road test off. Kept places count only once awake() has filled kept_.
bool SceneryGenerator::blocked(Vec2 p, float radius) const {
  if (roadSpacing > 0.f &&
      (wrapDistance(p.x, roadSpacing) < roadClearance + radius || wrapDistance(p.y, roadSpacing) < roadClearance + radius))
    return true;
  for (Vec2 k : kept_)
    if (glm::distance(k, p) < keepRadius + radius) return true;
  return false;
}

SceneNode& SceneryGenerator::shape(const char* name, int kind, Vec3 position, Vec3 scale, size_t material, float yaw) {
  // Made once and then reused, so the lamp keeps the landmarkColor of the first call.
  if (materials_.empty()) {
    for (Color c : kPalette) {
      auto m = std::make_shared<Material>();
      m->color = c;
      materials_.push_back({"", m});
    }
    auto lamp = std::make_shared<Material>();
    lamp->color = lamp->emission = landmarkColor;
    materials_.push_back({"", lamp});
  }
  SceneNode& n = scene().createNode(name, &node());
  n.transform().setLocalPosition(position);
  n.transform().setLocalScale(scale);
  if (yaw != 0.f) n.transform().setLocalEulerAngles({0.f, yaw, 0.f});
  auto& r = n.add<MeshRenderer>();
  r.shape = static_cast<MeshShape>(kind);
  r.setSharedMaterial(materials_[material]);
  return n;
}

void SceneryGenerator::awake() {
  state_ = static_cast<uint32_t>(seed) * 2654435761u + 0x9e3779b9u;
  // Zero shifts and xors to zero, so next() would return nothing else from there on.
  if (state_ == 0) state_ = 1;
  kept_.clear();
  for (auto& k : keepClear)
    if (k) kept_.push_back({k->transform().position().x, k->transform().position().z});
  const int box = static_cast<int>(MeshShape::Box), cylinder = static_cast<int>(MeshShape::Cylinder),
            sphere = static_cast<int>(MeshShape::Sphere);

  // Buildings cluster near the roads, where towns grow, and keep off them.
  for (int i = 0, tries = 0; i < buildings && tries < buildings * 20; ++tries) {
    // Braces evaluate left to right, which fixes which draw is the width and which the depth.
    Vec2 size{uniform(10.f, 30.f), uniform(10.f, 30.f)};
    float height = uniform(5.f, 26.f);
    bool alongX = next() & 1;
    // Snaps a random line to the nearest road: with spacing 2000, a draw of 1200 gives the road at
    // 2000 and 900 the one at 0.
    float road = std::round(uniform(-area.y, area.y) / roadSpacing) * roadSpacing;
    float across = road + (next() & 1 ? 1.f : -1.f) * uniform(roadClearance + 15.f, roadClearance + 160.f);
    float along = uniform(-area.x, area.x);
    Vec2 p = alongX ? Vec2(along, across) : Vec2(across, along);
    // Half the diagonal covers the footprint whichever way it is turned; a 30 by 30 building gives
    // about 21.2.
    float r = 0.5f * glm::length(size);
    // A rejected place costs a try but no number, so names run without gaps. The cap of twenty
    // tries per building ends the loop on crowded ground, with fewer buildings than asked for.
    if (std::fabs(p.x) > area.x || std::fabs(p.y) > area.y || blocked(p, r)) continue;
    std::string name = "Building" + std::to_string(i);
    shape(name.c_str(), box, {p.x, height * 0.5f, p.y}, {size.x, height, size.y}, kWalls + next() % kWallKinds,
          alongX ? 0.f : 90.f);
    ++i;
  }
  for (int i = 0, tries = 0; i < trees && tries < trees * 20; ++tries) {
    Vec2 p{uniform(-area.x, area.x), uniform(-area.y, area.y)};
    if (blocked(p, 4.f)) continue;
    float h = uniform(4.f, 9.f);
    std::string name = "Tree" + std::to_string(i);
    shape(name.c_str(), cylinder, {p.x, h * 0.25f, p.y}, {0.6f, h * 0.5f, 0.6f}, kTrunk);
    shape((name + "Crown").c_str(), sphere, {p.x, h * 0.6f, p.y}, Vec3(h * 0.55f), kLeaves + next() % kLeafKinds);
    ++i;
  }
  // Posts stand beside each road, a little off its edge.
  if (postSpacing > 0.f && roadSpacing > 0.f) {
    int n = 0;
    // Starts at the lowest road inside the area: 2200 over 2000 floors to 1, giving roads at
    // -2000, 0 and 2000.
    for (float road = -std::floor(area.y / roadSpacing) * roadSpacing; road <= area.y; road += roadSpacing)
      for (float along = -area.x; along <= area.x; along += postSpacing) {
        // 13.5 from the centre line by default, which is inside roadClearance. blocked() would
        // refuse every post, so the loop makes its own tests.
        float side = roadClearance * 0.45f;
        for (int axis = 0; axis < 2; ++axis) {
          Vec2 p = axis ? Vec2(road + side, along) : Vec2(along, road + side);
          // Keeps crossings open: by default a post at -2050 is 50 from the crossing at -2000,
          // under the limit of 60, and is left out, while one at -1900 stands.
          bool nearCrossing = wrapDistance(along, roadSpacing) < roadClearance * 2.f;
          bool nearKept = false;
          for (Vec2 k : kept_) nearKept = nearKept || glm::distance(k, p) < keepRadius;
          if (nearCrossing || nearKept) continue;
          std::string name = "Post" + std::to_string(n++);
          shape(name.c_str(), box, {p.x, 2.f, p.y}, {0.25f, 4.f, 0.25f}, kPost);
        }
      }
  }
  // Masts stand beside the places that matter, tall enough to be seen over
  // the buildings from far along the road.
  for (size_t i = 0; i < landmarks.size(); ++i) {
    // An empty link is skipped but keeps its index, so Mast2 belongs to landmarks[2] whatever
    // comes before it.
    if (!landmarks[i]) continue;
    Vec3 at = landmarks[i]->transform().position() + Vec3(-28.f, 0.f, -28.f);
    std::string name = "Mast" + std::to_string(i);
    shape(name.c_str(), cylinder, {at.x, 22.f, at.z}, {1.2f, 44.f, 1.2f}, kMast);
    shape((name + "Lamp").c_str(), sphere, {at.x, 45.f, at.z}, Vec3(4.f), kLamp);
  }
}

void SceneryGenerator::describe(Describer& d) {
  d.field("seed", seed)
      .field("area", area)
      .field("roadSpacing", roadSpacing)
      .field("roadClearance", roadClearance)
      .field("buildings", buildings)
      .field("trees", trees)
      .field("postSpacing", postSpacing)
      .field("keepClear", keepClear)
      .field("keepRadius", keepRadius)
      .field("landmarks", landmarks)
      .field("landmarkColor", landmarkColor);
}

}  // namespace truck
