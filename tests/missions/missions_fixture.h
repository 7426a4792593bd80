// A game runtime that loads small mission-mode scenes from JSON text, with
// template files under tests/fixtures/missions/, for the mission tests.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "game/registry.h"
#include "platform/runtime.h"
#include "platform/text_label.h"

namespace truck::testing {

class MissionsFixture : public ::testing::Test {
 protected:
  MissionsFixture() : rt(makeGameRuntime()) {}

  static std::filesystem::path fixtures() { return std::filesystem::path(TRUCK_TEST_DIR) / "fixtures" / "missions"; }

  // Loads a scene given as JSON text; paths in it are relative to fixtures().
  void load(std::string_view sceneJson) {
    rt->scenes().loadJsonNow(Json::parse(sceneJson), fixtures() / "scene.json");
  }
  void frames(int n, float dt = 0.02f) { rt->frames(n, dt); }

  Scene& scene() { return rt->scene(); }
  PrefStore& store() { return rt->store(); }
  SceneNode& node(std::string_view path) {
    SceneNode* n = scene().findNode(path);
    if (!n) throw std::runtime_error("no node " + std::string(path));
    return *n;
  }
  template <class T>
  T& get(std::string_view path) {
    T* t = node(path).get<T>();
    if (!t) throw std::runtime_error("no such component on " + std::string(path));
    return *t;
  }
  std::string text(std::string_view path) { return get<TextLabel>(path).text; }
  bool active(std::string_view path) { return node(path).activeInHierarchy(); }

  std::unique_ptr<Runtime> rt;
};

}  // namespace truck::testing
