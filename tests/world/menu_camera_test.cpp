// The menu camera switches itself off in garage scenes only.
#include "world/menu_camera.h"

#include "world_fixture.h"

namespace truck {
namespace {

TEST(MenuCameraInGarage, SceneNameMatchesCaseSensitively) {
  struct Case {
    const char* scene;
    bool stays;
  } cases[] = {{"Garage", false}, {"TruckGarage2", false}, {"MainMenu", true},
               {"garage", true},  {"GARAGE", true},        {"", true}};
  for (auto c : cases) {
    Runtime rt;
    auto s = std::make_unique<Scene>(rt, c.scene);
    SceneNode& cam = s->createNode("MenuCam");
    cam.add<MenuCamera>();
    rt.replaceScene(std::move(s));
    rt.frame(0.02f);
    EXPECT_EQ(cam.activeSelf(), c.stays) << c.scene;
  }
}

}  // namespace
}  // namespace truck
