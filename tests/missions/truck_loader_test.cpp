// The truck loader: makes the stored selection's roster truck, points the
// minimap at it, places it, and browses the roster with wrap-around.
#include "missions/truck_loader.h"

#include "missions/truck.h"
#include "missions_fixture.h"
#include "world/minimap_cam.h"

namespace truck {
namespace {

class Loader : public testing::MissionsFixture {
 protected:
  // A showroom with a minimap and two stands, on the given roster file.
  void showroom(const char* roster = "roster.json") {
    // The roster's name is pasted between two pieces of raw JSON text, inside quotes that belong
    // to those pieces, so it must be a plain file name without quotes.
    load(std::string(R"({"name": "Showroom", "nodes": [
      {"name": "StandA", "position": [5, 0, 0], "rotation": [0, 45, 0]},
      {"name": "StandB", "position": [-5, 0, 0], "rotation": [0, 270, 0]},
      {"name": "Minimap", "components": [{"type": "MinimapCam"}]},
      {"name": "Loader", "components": [{"type": "TruckLoader", "instancePoints": ["/StandA", "/StandB"], "trucks": ")") +
         roster + R"("}]}
    ]})");
  }
  TruckLoader& loader() { return get<TruckLoader>("/Loader"); }
  // Gives a word instead of following an empty reference, so a missing truck fails as a readable
  // mismatch.
  std::string shown() { return loader().lastTruck ? loader().lastTruck->name() : "none"; }
  // Reads the store and not the truck on show; the two can differ until Load is called.
  int32_t selected() { return TruckLoader::SelectedTruck(store()); }
};

TEST_F(Loader, CreatesTheSelectedTruckWhenCreated) {
  struct Case {
    int32_t stored;
    const char* shown;
  } cases[] = {{0, "FreeTruck"}, {1, "PricedTruck"}};
  for (auto& c : cases) {
    // A new runtime brings an empty store. The selection must be written before the showroom is
    // loaded, because the truck is made when the loader is created.
    rt = makeGameRuntime();
    store().setInt("truck", c.stored);
    showroom();
    EXPECT_EQ(shown(), c.shown);
    EXPECT_EQ(scene().findNode(std::string("/") + c.shown), loader().lastTruck.get());
    EXPECT_EQ(get<MinimapCam>("/Minimap").target.get(), loader().lastTruck.get());
  }
}

TEST_F(Loader, FreshInstallShowsTheFirstTruck) {
  showroom();
  EXPECT_EQ(shown(), "FreeTruck");
  // Falling back to the first truck must not store a selection the player did not make.
  EXPECT_FALSE(store().hasKey("truck"));
}

TEST_F(Loader, StoredSelectionOutsideTheRosterShowsTheFirstTruckAndWritesNothing) {
  // The roster has two trucks, so 2 is the first index past its end; the two extremes would expose
  // arithmetic that overflows.
  for (int32_t stored : {2, 7, -1, INT32_MAX, INT32_MIN}) {
    rt = makeGameRuntime();
    store().setInt("truck", stored);
    showroom();
    EXPECT_EQ(shown(), "FreeTruck") << stored;
    // Some frames are run so that a late correction of the stored value would be noticed too.
    frames(2);
    EXPECT_EQ(selected(), stored);
  }
}

TEST_F(Loader, NewTruckStandsOnOneOfTheInstancePoints) {
  showroom();
  Vec3 p = loader().lastTruck->transform().position();
  Vec3 e = loader().lastTruck->transform().eulerAngles();
  // Position and heading must come from the same stand, and either stand will do. The angles are
  // compared through deltaAngle, so 270 and -90 count as equal.
  bool onA = glm::distance(p, Vec3(5, 0, 0)) < 1e-3f && std::abs(deltaAngle(e.y, 45)) < 1e-2f;
  bool onB = glm::distance(p, Vec3(-5, 0, 0)) < 1e-3f && std::abs(deltaAngle(e.y, 270)) < 1e-2f;
  EXPECT_TRUE(onA || onB);
}

TEST_F(Loader, LoadReplacesTheTruckOnShow) {
  showroom();
  store().setInt("truck", 1);
  loader().Load();
  // The old truck is looked for after a frame has passed, which also allows for a removal that
  // waits for the end of the frame.
  frames(1);
  EXPECT_EQ(shown(), "PricedTruck");
  EXPECT_EQ(scene().findNode("/FreeTruck"), nullptr);
  EXPECT_EQ(get<MinimapCam>("/Minimap").target.get(), loader().lastTruck.get());
}

TEST_F(Loader, BrowsingWrapsRoundTheRoster) {
  // The walk starts at index 0 of two: forward to 1, forward over the end to 0, back over the
  // start to 1, back to 0, then over the start again.
  showroom();
  struct Step {
    bool next;
    int32_t selected;
  } steps[] = {{true, 1}, {true, 0}, {false, 1}, {false, 0}, {false, 1}};
  for (auto& s : steps) {
    s.next ? loader().Next() : loader().Previous();
    EXPECT_EQ(selected(), s.selected);
  }
  // Only the stored selection changed: the truck on show is the first one still.
  EXPECT_EQ(shown(), "FreeTruck");
}

TEST_F(Loader, RosterOfOneStaysOnItsOnlyTruck) {
  showroom("roster_one.json");
  loader().Next();
  EXPECT_EQ(selected(), 0);
  loader().Previous();
  EXPECT_EQ(selected(), 0);
}

TEST_F(Loader, BrowsingFromASelectionOutsideTheRosterComesBackIntoIt) {
  // The result is 1 each time, which is one step from index 0 in either direction in a roster of
  // two. Wrapping the stored number itself would differ: 5 + 1 = 6 would wrap to 0.
  struct Case {
    int32_t stored;
    bool next;
    int32_t selected;
  } cases[] = {{5, true, 1}, {5, false, 1}, {-3, true, 1}, {-3, false, 1}, {INT32_MAX, true, 1}, {INT32_MIN, false, 1}};
  for (auto& c : cases) {
    rt = makeGameRuntime();
    store().setInt("truck", c.stored);
    showroom();
    c.next ? loader().Next() : loader().Previous();
    EXPECT_EQ(selected(), c.selected) << c.stored << (c.next ? " next" : " previous");
  }
}

TEST_F(Loader, SelectionIsDescribedAsTheStoredValue) {
  showroom();
  store().setInt("truck", 1);
  // The field is reached through a freshly created loader, not the scene's one, which shows that
  // its value lives in the store and not in the object.
  auto holder = rt->types().find("TruckLoader")->create();
  EXPECT_EQ(*writeStaticField(*holder, "SelectedTruck"), 1);
  readStaticField(*holder, "SelectedTruck", 0);
  EXPECT_EQ(selected(), 0);
}

}  // namespace
}  // namespace truck
