/*
 * Offers scenes two actions: one raises the optional overlay before asking the scene manager for a
 * scene by name, the other asks the device to quit.
 */
#include "state/main_menu.h"

#include "platform/scene/runtime.h"

namespace truck {

void MainMenu::LoadLevel(std::string name) {
  if (Loading) Loading->setActive(true);
  runtime().scenes().loadScene(name);
}

void MainMenu::Exit() { runtime().device().quit(); }

void MainMenu::describe(Describer& d) {
  d.field("Loading", Loading).call("LoadLevel", &MainMenu::LoadLevel).call("Exit", &MainMenu::Exit);
}

}  // namespace truck
