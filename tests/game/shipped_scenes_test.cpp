// Every scene of the game's build list loads, with every event's target
// and operation in place (the loader refuses a scene otherwise), and runs.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/game_files.h"
#include "game/registry.h"
#include "garage/color_picker.h"
#include "platform/media/audio_source.h"
#include "platform/media/mesh_renderer.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/text_label.h"
#include "platform/ui/toggle.h"
#include "state/keys.h"

namespace truck {
namespace {

TEST(ShippedScenes, EveryBuildListSceneLoadsAndRunsAFewSeconds) {
  auto files = buildListFiles();
  ASSERT_GE(files.size(), 3u);
  const char* fixed[] = {"MainMenu", "MissionMap", "Career"};
  auto rt = makeGameRuntime();
  rt->scenes().setBuildFiles(files);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].string());
    ASSERT_NO_THROW(rt->scenes().loadNow(static_cast<int>(i)));
    if (i < 3) {
      EXPECT_EQ(rt->scenes().activeSceneName(), fixed[i]);
    }
    EXPECT_EQ(rt->scenes().activeSceneIndex(), static_cast<int>(i));
    rt->frames(150, 0.02f);
    EXPECT_TRUE(rt->scenes().takeErrors().empty());
  }
}

// What the garage fits and paints is what the player drives away in.
TEST(ShippedScenes, TheDrivenTrucksWearTheGaragesPartsPaintAndPlate) {
  for (const char* scene : {"Career", "FreeDrive"}) {
    SCOPED_TRACE(scene);
    auto rt = makeGameRuntime();
    rt->scenes().setBuildFiles(buildListFiles());
    PrefStore& store = rt->store();
    store.setInt(keys::kSelectedExhaust, 2);
    store.setInt(keys::kSelectedRoof, 3);
    store.setInt(keys::kSelectedRim, 4);
    store.setString(keys::kPlateText, "ab 1234");
    rt->scenes().loadScene("Garage");
    rt->scenes().runDeferredLoads();
    rt->frame(0.02f);
    auto* picker = rt->scene().find<ColorPicker>();
    ASSERT_NE(picker, nullptr);
    picker->SetColor(4);
    const Color green = picker->Colors.at(4);
    rt->scenes().loadScene(scene);
    rt->scenes().runDeferredLoads();
    rt->frame(0.02f);
    auto active = [&](const char* path) {
      SceneNode* n = rt->scene().findNode(path);
      return n && n->activeInHierarchy();
    };
    EXPECT_TRUE(active("/Truck/Parts/Exhaust/E2"));
    EXPECT_FALSE(active("/Truck/Parts/Exhaust/E0"));
    EXPECT_TRUE(active("/Truck/Parts/Roof/R3"));
    EXPECT_TRUE(active("/Truck/Parts/Rims/Set4/W0"));
    EXPECT_FALSE(active("/Truck/Parts/Rims/Set0/W0"));
    EXPECT_EQ(rt->scene().findNode("/Truck/Parts/Plates/Front")->get<TextLabel>()->text, "AB 1234");
    EXPECT_EQ(rt->scene().findNode("/Truck/Cab")->get<MeshRenderer>()->drawnMaterial()->color, green);
  }
}

// The paint chosen in an earlier session is on the truck from the menu on,
// whichever scene the player goes to first.
TEST(ShippedScenes, TheStoredPaintIsBackWhenTheGameStarts) {
  for (const char* scene : {"Career", "FreeDrive", "Garage"}) {
    SCOPED_TRACE(scene);
    auto rt = makeGameRuntime();
    rt->scenes().setBuildFiles(buildListFiles());
    rt->store().setInt(keys::truckColorKey(0), 3);
    rt->scenes().loadNow(0);
    rt->frame(0.02f);
    auto* picker = rt->scene().find<ColorPicker>();
    ASSERT_NE(picker, nullptr) << "the menu puts the paint back";
    const Color blue = picker->Colors.at(3);
    rt->scenes().loadScene(scene);
    rt->scenes().runDeferredLoads();
    rt->frame(0.02f);
    EXPECT_EQ(rt->scene().findNode("/Truck/Cab")->get<MeshRenderer>()->drawnMaterial()->color, blue);
  }
}

// The settings panel's ambient-sound switch is what free drive's road sound
// follows.
TEST(ShippedScenes, TheAmbientSoundSwitchTurnsFreeDrivesRoadSoundOnAndOff) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    auto rt = makeGameRuntime();
    rt->scenes().setBuildFiles(buildListFiles());
    rt->store().setInt(keys::kAmbientSound, on ? 0 : 3);
    rt->scenes().loadNow(0);
    rt->frame(0.02f);
    auto* toggle = rt->scene().findNode("/Canvas/Menu/Settings/Ambient")->get<Toggle>();
    ASSERT_EQ(toggle->isOn, !on);
    toggle->setIsOn(on);
    rt->scenes().loadScene("FreeDrive");
    rt->scenes().runDeferredLoads();
    rt->frame(0.02f);
    EXPECT_EQ(rt->scene().findNode("/Ambience")->get<AudioSource>()->isPlaying(), on);
  }
}

void collectTypes(const SceneNode& n, std::set<std::string>& out) {
  for (auto& c : n.components())
    if (const std::string* t = c->registeredType()) out.insert(*t);
  for (auto& child : n.children()) collectTypes(*child, out);
}

// A component type no shipped scene (or template it places) holds is one no
// player ever meets.
TEST(ShippedScenes, EveryGameComponentTypeIsUsedInOne) {
  TypeRegistry game;
  registerGameTypes(game);
  auto rt = makeGameRuntime();
  auto files = buildListFiles();
  rt->scenes().setBuildFiles(files);
  std::set<std::string> used;
  for (size_t i = 0; i < files.size(); ++i) {
    ASSERT_NO_THROW(rt->scenes().loadNow(static_cast<int>(i)));
    for (auto& root : rt->scene().roots()) collectTypes(*root, used);
  }
  // Templates the scenes name are what they place later, such as missions.
  rt->scenes().assets().forEachTemplate([&](const SceneNode& root) { collectTypes(root, used); });
  for (const std::string& name : game.names())
    if (game.find(name)->isComponent) {
      EXPECT_TRUE(used.count(name)) << name << " is in no shipped scene";
    }
}

}  // namespace
}  // namespace truck
