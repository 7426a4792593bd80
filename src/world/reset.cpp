/*
 * Polls the key each frame and reloads by the active scene's index, so no scene name is needed.
 */
#include "world/reset.h"

#include "platform/scene/runtime.h"
#include "platform/scene/scene_manager.h"

namespace truck {

void Reset::update() {
  if (!runtime().input().getKeyDown("r")) return;
  SceneManager& scenes = runtime().scenes();
  scenes.loadScene(scenes.activeSceneIndex());
}

void Reset::describe(Describer&) {}

}  // namespace truck
