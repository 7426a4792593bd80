// The physics components as scene files name them: their fields, and a
// loaded scene whose triggers report as the code-built ones do.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/scene/runtime.h"
#include "platform/scene/scene_loader.h"
#include "platform/physics/vehicle_rig.h"
#include "platform/physics/wheel_collider.h"
#include "physics_fixture.h"

namespace truck {
namespace {

// Checks the route from scene files to physics components: the type registry must offer the fields
// that files write, the loader must turn JSON into colliders and bodies that report, and a joint
// linked to a node without a body must fail the load. The registry test needs only a Runtime,
// while the loader tests also need an AssetCache. A loaded scene is then driven like a code-built
// one, by replaceScene, a move and a frame.
TEST(PhysicsTypes, DescribeTheFieldsSceneFilesUse) {
  struct Case {
    const char* type;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"RigidBody", {"mass", "isKinematic", "useGravity"}},
      {"BoxCollider", {"center", "size", "isTrigger", "enabled"}},
      {"SphereCollider", {"center", "radius", "isTrigger", "enabled"}},
      {"WheelCollider", {"radius", "suspensionDistance", "enabled"}},
      {"Joint", {"connectedBody"}},
      {"VehicleRig", {"fuel", "maxEngineForce", "maxSteer", "fuelPerSecond", "topSpeed"}},
      {"VehicleLight", {"enabled"}},
      {"TrailerBehaviour", {"enabled"}},
      {"MeshRenderer", {"shape", "material"}},
  };
  Runtime rt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const TypeRegistry::Entry* e = rt.types().find(c.type);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isComponent);
    auto obj = e->create();
    std::vector<std::string> names;
    // The check runs one way: each listed field must be among the members of kind Field, while a
    // component with further fields still passes.
    for (auto& m : listMembers(*obj))
      if (m.what == DescribedMember::Field) names.push_back(m.name);
    for (auto& f : c.fields) EXPECT_NE(std::find(names.begin(), names.end(), f), names.end()) << f;
  }
}

TEST(PhysicsSceneFile, ALoadedSceneReportsItsTriggers) {
  Runtime rt;
  AssetCache cache(rt);
  Json scene = Json::parse(R"({
    "name": "Yard", "settings": {"fixedStep": 0.02},
    "nodes": [
      {"name": "Zone", "position": [0, 0, 0],
       "components": [{"type": "BoxCollider", "size": [4, 4, 4], "isTrigger": true}]},
      {"name": "Truck", "position": [10, 0, 0],
       "components": [{"type": "RigidBody", "isKinematic": true, "useGravity": false},
                      {"type": "BoxCollider", "size": [2, 2, 2]},
                      {"type": "VehicleRig", "fuel": 42.5}],
       "children": [{"name": "Wheel", "position": [1, -1, 2],
                     "components": [{"type": "WheelCollider", "radius": 0.6, "enabled": false}]}]}
    ]})");
  auto s = loadSceneJson(rt, cache, scene, "yard.json");
  // The reference stays good after s is moved into the runtime, since the move passes on ownership
  // and leaves the Scene where it is.
  Scene& sc = *s;
  std::vector<std::string> journal;
  sc.findNode("/Zone")->add<testing::TriggerJournal>(&journal, "zone");
  rt.replaceScene(std::move(s));
  SceneNode* truck = sc.findNode("/Truck");
  EXPECT_EQ(truck->get<VehicleRig>()->fuel, 42.5f);
  auto* wheel = sc.findNode("/Truck/Wheel")->get<WheelCollider>();
  EXPECT_FALSE(wheel->enabled());
  EXPECT_EQ(wheel->radius, 0.6f);
  rt.frame(0.02f);
  // The truck's box spans x = 9 to 11 and the zone ends at x = 2, so the first frame has no pair
  // to report.
  EXPECT_TRUE(journal.empty());
  truck->transform().setPosition(Vec3(0.f));
  rt.frame(0.02f);
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.front(), "zone enter Truck");
}

TEST(PhysicsSceneFile, AJointLinkMustNameABody) {
  Runtime rt;
  AssetCache cache(rt);
  Json scene = Json::parse(R"({
    "name": "Bad",
    "nodes": [
      {"name": "Plain"},
      {"name": "Trailer", "components": [{"type": "RigidBody"}, {"type": "Joint", "connectedBody": "/Plain"}]}
    ]})");
  try {
    loadSceneJson(rt, cache, scene, "bad.json");
    // Reached only when the load returns normally, so a loader that ignores the bad link fails
    // here instead of passing unnoticed.
    ADD_FAILURE() << "loaded";
  } catch (const SceneLoadError& e) {
    EXPECT_NE(std::string(e.what()).find("connectedBody"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace truck
