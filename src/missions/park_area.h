// A mission's parking space: counts the trailer's marker colliders (tag
// "Trailer") inside its trigger volume, glows green while two or more are
// in and red once fewer are, and opens the result panel on parking.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/core/math.h"

namespace truck {

class MeshRenderer;

class ParkArea : public GameScript {
 public:
  std::vector<Link<MeshRenderer>> meshRenderers;  // the parts whose glow shows the state
  int32_t triggerCount = 0;                        // marker colliders inside now

  bool IsParked() const { return triggerCount > 1; }
  // Sets "_EmissionColor" on each renderer's own material.
  void SetMaterialColor(Color color);

  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void describe(Describer& d) override;
};

}  // namespace truck
