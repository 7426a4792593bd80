// Every world component is registered under the game's name and describes
// the fields and operations scene files and events use.
#include <gtest/gtest.h>

#include <set>

#include "game/registry.h"
#include "world/arrow_2d_rotation.h"

namespace truck {
namespace {

// Compares the type registry of a full game runtime with a table of names, creating one object per
// type and listing its members. Fields and operations share one set of names, so the table does
// not tell them apart. The check runs one way: a listed name that is absent fails, while an
// additional member passes. A second test covers the static state that the registry can reset.
struct Expected {
  const char* type;
  std::vector<const char*> members;
};

std::set<std::string> membersOf(TypeRegistry& r, const std::string& type) {
  std::set<std::string> out;
  auto* e = r.find(type);
  // An unknown type gives an empty set instead of a null dereference.
  if (!e) return out;
  auto obj = e->create();
  for (auto& m : listMembers(*obj)) out.insert(m.name);
  return out;
}

TEST(WorldTypes, RegisteredWithTheirFieldsAndOperations) {
  auto rt = makeGameRuntime();
  const Expected table[] = {
      {"Waypoint", {"iconImg", "uzakText", "player", "hedef", "cam", "nekadar", "dist", "uzaklikal", "CheckOnScreen", "ToggleUI"}},
      {"arrowDirection", {"isFinish", "target"}},
      {"Arrow2DRotation", {"instance", "_target", "rotOffset", "camera"}},
      {"NAVIGATE", {"arrow", "playerTransform", "waypoint"}},
      {"MinimapCam", {"target", "distance", "height", "rotationDamping", "moveDamping"}},
      {"MinimapMarker", {"offset", "parent"}},
      {"MapManager", {"MiniMap", "BigMap", "asdasda"}},
      {"MovingPlatform", {"platformMesh", "platform", "startPos", "endPos", "platformSpeed", "timerDown", "isMoved",
                          "timerDownConst", "direction", "destination"}},
      {"Rotate", {"vector3"}},
      {"Rotator", {"target", "dir", "speed"}},
      {"HelpedFork", {"platformMesh", "fork", "mast", "startPos", "endPos"}},
      {"MenuCameraX", {"target", "zoomMultiplier", "xSpeed", "ySpeed", "yMinLimit", "yMaxLimit", "distanceMin",
                       "distanceMax", "newDistance", "orbit", "allowTouchOrbit", "canOrbit", "distance", "x", "y",
                       "velX", "velY", "SetValues", "MouseOverOrbitArea"}},
      {"MenuCamera", {}},
      {"Rotate90Degrees", {"distance", "height", "heightDamping", "lookAtHeight", "rotationSnapTime",
                           "distanceSnapTime", "distanceMultiplier", "lookAtVector", "usedDistance",
                           "wantedRotationAngle", "wantedHeight", "currentRotationAngle", "currentHeight",
                           "wantedPosition", "yVelocity", "zVelocity", "targetObject", "_camera", "targetAngle",
                           "_swipe", "rotationAmount", "Rotate"}},
      {"parket", {"TimerCountMen"}},
      {"parasistemi", {"scoreText", "playerScore", "para", "UpdateScore"}},
      {"Reset", {}},
      {"musicManager", {"audioSource", "audioClip1", "audioClip2", "audioClip3", "musicPlay"}},
      {"Audios", {"audioSource", "buttonClick", "buttonClickk"}},
  };
  for (auto& e : table) {
    // Ends the whole test at the first unregistered type, so later rows are not checked. Rows with
    // an empty member list, such as Reset, test nothing but this.
    ASSERT_NE(rt->types().find(e.type), nullptr) << e.type;
    auto got = membersOf(rt->types(), e.type);
    // Does not stop the loop, so one run reports each absent member of a type.
    for (const char* m : e.members) EXPECT_TRUE(got.count(m)) << e.type << "." << m;
  }
}

TEST(WorldTypes, ResettingStaticsForgetsTheArrow) {
  auto rt = makeGameRuntime();
  auto s = std::make_unique<Scene>(*rt, "Mission");
  auto& arrow = s->createNode("Arrow").add<Arrow2DRotation>();
  rt->replaceScene(std::move(s));
  // The arrow has made itself the shared instance by the time replaceScene returns, before any
  // frame runs.
  ASSERT_EQ(Arrow2DRotation::instance.get(), &arrow);
  // The scene and its arrow are still alive here, so the empty instance below comes from the reset
  // and not from the arrow's destruction.
  rt->types().resetStatics();
  EXPECT_FALSE(Arrow2DRotation::instance);
}

}  // namespace
}  // namespace truck
