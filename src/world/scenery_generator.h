// Buildings, trees, roadside posts and far-seen masts at the places it is
// given, built under its node when the scene loads, from its own seed: the
// same seed builds the same scenery on every run and machine, and the scene
// file holds only these few fields. Nothing built has a collider, so the
// scenery never stands in a truck's way; it keeps off the road grid and
// clear of the places it is told to keep free.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/link.h"
#include "platform/core/math.h"
#include "platform/media/material.h"
#include "platform/scene/describe.h"
#include "platform/scene/game_script.h"
#include "platform/scene/scene_node.h"

namespace truck {

class SceneryGenerator : public GameScript {
 public:
  int32_t seed = 1;
  Vec2 area{2200.f, 2200.f};   // half width and depth of the ground built on, around the origin
  float roadSpacing = 2000.f;  // roads run along x and z at every multiple of this
  float roadClearance = 30.f;  // nothing closer to a road's centre line than this
  int32_t buildings = 120;
  int32_t trees = 300;
  float postSpacing = 150.f;   // between roadside posts along each road, 0 for none
  std::vector<Link<SceneNode>> keepClear;  // places left empty around
  float keepRadius = 90.f;
  std::vector<Link<SceneNode>> landmarks;  // each gets a tall lit mast beside it
  Color landmarkColor{1.f, 0.75f, 0.15f, 1.f};

  void awake() override;
  void describe(Describer& d) override;

  // True where nothing may be built: on a road or near a kept place.
  bool blocked(Vec2 xz, float radius) const;

 private:
  uint32_t next();
  float uniform(float lo, float hi);
  SceneNode& shape(const char* name, int shape, Vec3 position, Vec3 scale, size_t material, float yaw = 0.f);
  uint32_t state_ = 0;
  std::vector<Vec2> kept_;
  std::vector<Asset<Material>> materials_;  // the palette, then the masts' lamp
};

}  // namespace truck
