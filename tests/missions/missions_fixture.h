// A game runtime that loads small mission-mode scenes from JSON text, with
// template files under tests/fixtures/missions/, for the mission tests.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "game/registry.h"
#include "platform/scene/runtime.h"
#include "platform/ui/text_label.h"

namespace truck::testing {

inline void expectVec(Vec3 got, Vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// Euler angles compared the short way round.
inline void expectEuler(Vec3 got, Vec3 want, float tol = 1e-2f) {
  EXPECT_NEAR(deltaAngle(got.x, want.x), 0.f, tol) << "x " << got.x << " vs " << want.x;
  EXPECT_NEAR(deltaAngle(got.y, want.y), 0.f, tol) << "y " << got.y << " vs " << want.y;
  EXPECT_NEAR(deltaAngle(got.z, want.z), 0.f, tol) << "z " << got.z << " vs " << want.z;
}

class MissionsFixture : public ::testing::Test {
 protected:
  MissionsFixture() : rt(makeGameRuntime()) {}

  static std::filesystem::path fixtures() { return std::filesystem::path(TRUCK_TEST_DIR) / "fixtures" / "missions"; }

  // Loads a scene given as JSON text; paths in it are relative to fixtures().
  void load(std::string_view sceneJson) {
    rt->scenes().loadJsonNow(Json::parse(sceneJson), fixtures() / "scene.json");
  }
  // The menu (index 0) and the mission scene (index 1) of the fixtures.
  void useBuild() { rt->scenes().setBuildFiles({fixtures() / "menu.json", fixtures() / "mission.json"}); }
  void loadBuild(int index) {
    useBuild();
    rt->scenes().loadNow(index);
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
