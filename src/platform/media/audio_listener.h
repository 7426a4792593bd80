// The ears of the scene: while no enabled listener is active, the front end
// plays no sound at all (the game mutes by disabling it).
#pragma once
#include "platform/scene/component.h"

namespace truck {

class Scene;

class AudioListener : public Component {
 public:
  // Some listener of the scene is active and enabled.
  static bool audible(const Scene& scene);

  void onFieldsChanged() override { setEnabled(enabled_); }
  void describe(Describer& d) override;
};

}  // namespace truck
