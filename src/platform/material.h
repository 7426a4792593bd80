// A surface look for meshes: a base colour and a glow. Material files are
// {"color": [r, g, b, a], "emission": [r, g, b, a]}, loaded once and shared.
#pragma once
#include "platform/describe.h"

namespace truck {

class Material : public Describable {
 public:
  Color color{1.f, 1.f, 1.f, 1.f};
  Color emission{0.f, 0.f, 0.f, 1.f};

  void describe(Describer& d) override { d.field("color", color).field("emission", emission); }
};

}  // namespace truck
