// A runtime with a scene built in code, begun on demand, for the world
// components' tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/scene/runtime.h"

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

class WorldFixture : public ::testing::Test {
 protected:
  explicit WorldFixture(std::string sceneName = "Test")
      : pending_(std::make_unique<Scene>(rt, std::move(sceneName))), scene(*pending_) {}

  SceneNode& node(std::string name, SceneNode* parent = nullptr, Vec3 position = Vec3(0.f)) {
    SceneNode& n = scene.createNode(std::move(name), parent);
    n.transform().setPosition(position);
    return n;
  }
  // Makes the scene the active one and starts its lifecycle.
  void begin() {
    if (pending_) rt.replaceScene(std::move(pending_));
  }

  Runtime rt;

 private:
  std::unique_ptr<Scene> pending_;

 protected:
  Scene& scene;
};

}  // namespace truck::testing
