// Loads the build's scenes by index or name, synchronously or in the
// background, and reports the active scene.
#pragma once

namespace truck {

class Runtime;

class SceneManager {
 public:
  explicit SceneManager(Runtime& rt) : runtime_(rt) {}

 private:
  Runtime& runtime_;
};

}  // namespace truck
