// A roster truck: owned when free or bought, shows only the mission's
// trailer by node name, and holds its body still for 0.4 s of game time.
#include "missions/truck.h"

#include "missions/trailer.h"
#include "missions/truck_loader.h"
#include "missions_fixture.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene_loader.h"

namespace truck {
namespace {

class TruckTest : public testing::MissionsFixture {
 protected:
  void SetUp() override {
    load(R"({"name": "Yard", "nodes": [
      {"name": "Loader", "components": [{"type": "TruckLoader", "trucks": "roster.json"}]}
    ]})");
    // Kept for the whole test, so the truck made by the loader must not be replaced while it is in
    // use.
    body = truckNode().get<RigidBody>();
  }
  SceneNode& truckNode() { return *get<TruckLoader>("/Loader").lastTruck; }
  Truck& truck() { return *truckNode().get<Truck>(); }
  // Hands out the trailer of the template itself, which is not a node of the scene; ShowTrailer
  // goes by its node's name.
  const Trailer* missionTrailer(const char* file) {
    return rt->scenes().assets().templateNode(fixtures() / file).get<Trailer>();
  }
  // Asks for the child's own flag, so the state of its parents does not matter.
  bool shows(const char* name) { return truckNode().findChild(name)->activeSelf(); }
  RigidBody* body = nullptr;
};

TEST_F(TruckTest, OwnedWhenFreeOrItsKeyReadsOne) {
  // A price of 0 means owned whatever the key holds. With a price, only a stored 1 counts, so 2 is
  // not owned.
  struct Case {
    int32_t price;
    int key;  // -1: missing
    bool owned;
  } cases[] = {{0, -1, true}, {0, 0, true}, {1000, -1, false}, {1000, 0, false}, {1000, 1, true}, {1000, 2, false}};
  for (auto& c : cases) {
    truck().price = c.price;
    // All cases share one store, so the key left by the case before has to go, or the missing-key
    // cases would read it.
    store().deleteKey(truck().truckKey);
    if (c.key >= 0) store().setInt(truck().truckKey, c.key);
    EXPECT_EQ(truck().IsPurchased(store()), c.owned) << c.price << " " << c.key;
  }
  truck().setPurchased(store(), true);
  EXPECT_EQ(store().getInt("test.truckFree"), 1);
  truck().setPurchased(store(), false);
  EXPECT_EQ(store().getInt("test.truckFree"), 0);
}

TEST_F(TruckTest, ShowsOnlyTheTrailerOfTheMissionsName) {
  truck().ShowTrailer(missionTrailer("mission_trailer_flatbed.json"));
  EXPECT_TRUE(shows("Flatbed"));
  EXPECT_FALSE(shows("Tanker"));
  // The second call must also hide the trailer the first one showed.
  truck().ShowTrailer(missionTrailer("mission_trailer_tanker.json"));
  EXPECT_TRUE(shows("Tanker"));
  EXPECT_FALSE(shows("Flatbed"));
}

TEST_F(TruckTest, TrailerOfAnotherNameHidesThemAll) {
  SceneNode& other = scene().createNode("tanker");  // names match exactly, case included
  Trailer& t = other.add<Trailer>();
  truck().ShowTrailer(&t);
  EXPECT_FALSE(shows("Tanker"));
  EXPECT_FALSE(shows("Flatbed"));
  // A mission without a trailer is allowed and leaves both hidden.
  truck().ShowTrailer(nullptr);
  EXPECT_FALSE(shows("Tanker"));
  EXPECT_FALSE(shows("Flatbed"));
}

TEST_F(TruckTest, BodyIsHeldForFourTenthsOfGameTime) {
  // The hold is counted from ShowTrailer, not from the start of the scene. At 0.02 s a frame, 19
  // frames make 0.38 s and two more make 0.42 s. The frame at 0.40 s itself is not checked, as
  // rounding could tip it either way.
  frames(1);
  truck().ShowTrailer(missionTrailer("mission_trailer_tanker.json"));
  EXPECT_TRUE(body->isKinematic());
  frames(19);  // 0.38 s
  EXPECT_TRUE(body->isKinematic());
  frames(2);
  EXPECT_FALSE(body->isKinematic());
}

TEST_F(TruckTest, BodyStaysHeldWhilePausedUntilTheTimeHasPassed) {
  frames(1);
  truck().ShowTrailer(missionTrailer("mission_trailer_tanker.json"));
  frames(10);  // 0.2 s
  rt->setTimeScale(0.f);
  // These frames would be 2 s if they counted. Afterwards 10 + 9 frames make 0.38 s, still held,
  // and two more end the hold.
  frames(100);
  EXPECT_TRUE(body->isKinematic());
  rt->setTimeScale(1.f);
  frames(9);
  EXPECT_TRUE(body->isKinematic());
  frames(2);
  EXPECT_FALSE(body->isKinematic());
}

}  // namespace
}  // namespace truck
