// A scene built in code for the garage's components: nodes are made before
// the scene begins, then begin() runs its first frame.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/registry.h"
#include "garage/node_list.h"
#include "platform/scene/runtime.h"

namespace truck::testing {

struct SceneFixture : ::testing::Test {
  std::unique_ptr<Runtime> rt = makeGameRuntime();
  std::unique_ptr<Scene> pending = std::make_unique<Scene>(*rt, "Garage");

  Scene& scene() { return pending ? *pending : rt->scene(); }
  PrefStore& store() { return rt->store(); }
  SceneNode& node(std::string name, SceneNode* parent = nullptr) {
    return scene().createNode(std::move(name), parent);
  }
  // n nodes named prefix0.. under parent, all active.
  NodeList nodes(const std::string& prefix, int n, SceneNode* parent = nullptr) {
    NodeList out;
    for (int i = 0; i < n; ++i) out.emplace_back(&node(prefix + std::to_string(i), parent));
    return out;
  }
  // Starts the scene and runs its first frame (every start()).
  void begin() {
    rt->replaceScene(std::move(pending));
    rt->frame(0.02f);
  }
};

// Which entries of a list are active in the scene, as "0100".
inline std::string activePattern(const NodeList& nodes) {
  std::string s;
  for (auto& n : nodes) s += n && n->activeInHierarchy() ? '1' : '0';
  return s;
}

}  // namespace truck::testing
