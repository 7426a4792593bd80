// A game runtime running one of the career fixture scenes under
// tests/fixtures/career/, with helpers to find nodes and step game time.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "game/registry.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene_loader.h"

namespace truck::testing {

class CareerFixture : public ::testing::Test {
 protected:
  static constexpr float kDt = 0.02f;

  // Loads a fixture scene, replacing the running one; the store carries over.
  void load(const std::string& file) {
    rt->replaceScene(loadSceneFile(*rt, cache, std::string(TRUCK_TEST_DIR) + "/fixtures/career/" + file));
  }

  Scene& scene() { return rt->scene(); }
  PrefStore& store() { return rt->store(); }

  SceneNode& node(const std::string& path) {
    SceneNode* n = scene().findNode(path);
    if (!n) throw std::runtime_error("no node " + path);
    return *n;
  }
  template <class T>
  T& get(const std::string& path) {
    T* c = node(path).get<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
  }
  bool active(const std::string& path) { return node(path).activeInHierarchy(); }
  Vec3 position(const std::string& path) { return node(path).transform().position(); }
  void place(const std::string& path, Vec3 p) { node(path).transform().setPosition(p); }

  void frames(int n = 1) { rt->frames(n, kDt); }
  // Game time in whole frames; a little over a second runs one scanner pass.
  void seconds(float s) { frames(static_cast<int>(s / kDt + 0.5f)); }
  void onePass() { seconds(1.f); frames(1); }

  // A small kinematic body: the kind of thing that drives into trigger zones.
  SceneNode& body(const std::string& name, const std::string& tag, Vec3 at) {
    SceneNode& n = scene().createNode(name);
    n.setTag(tag);
    n.transform().setPosition(at);
    auto& rb = n.add<RigidBody>();
    rb.setIsKinematic(true);
    rb.setUseGravity(false);
    n.add<BoxCollider>();
    return n;
  }

  std::unique_ptr<Runtime> rt = makeGameRuntime();
  AssetCache cache{*rt};
};

inline void expectNear(Vec3 got, Vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace truck::testing
