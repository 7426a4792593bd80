#include "world/menu_camera.h"

#include "platform/scene/runtime.h"

namespace truck {

void MenuCamera::start() {
  // Case-sensitive on purpose: scene names are spelled exactly.
  if (runtime().scene().name().find("Garage") != std::string::npos) node().setActive(false);
}

void MenuCamera::describe(Describer&) {}

}  // namespace truck
