// Trailer coupling by name, the button watcher and the leave-trailer zone
// (hitch and drop step by step: tests/scenarios/career/trailer_coupling),
// on a fixture with the four hitched trailers behind the truck and their
// parked copies, each parked copy's collider on a child named after its kind.
#include <gtest/gtest.h>

#include "career/career_fixture.h"
#include "career/trailer_manager.h"
#include "state/keys.h"

namespace truck::testing {
namespace {

class Trailers : public CareerFixture {
 protected:
  void SetUp() override {
    load("trailers.json");
    frames(1);
  }
  trailerManager& tmgr() { return get<trailerManager>("/CouplingZone"); }
  // Every hitched and parked node's active flag, to see that nothing changed.
  std::vector<bool> trailerStates() {
    std::vector<bool> out;
    for (const char* k : {"tank", "araba", "bosDorse", "kepce"}) out.push_back(active(std::string("/Truck/") + k));
    for (const char* k : {"Tank", "Araba", "BosDorse", "Kepce"}) out.push_back(active(std::string("/Parked/Parked") + k));
    return out;
  }
};

TEST_F(Trailers, AnyBodyLeavingHidesTheButton) {
  node("/UI/TrailerButton").setActive(true);
  place("/Truck", {0, 0, 0});
  frames(1);
  EXPECT_TRUE(active("/UI/TrailerButton"));  // a truck inside changes nothing
  place("/Truck", {0, 0, -100});
  frames(1);
  EXPECT_FALSE(active("/UI/TrailerButton"));
}

TEST_F(Trailers, EachNameSelectsItsOwnPair) {
  for (const char* kind : {"tank", "araba", "bosDorse", "kepce"}) {
    SCOPED_TRACE(kind);
    load("trailers.json");
    frames(1);
    store().setInt(keys::kTrailerInt, 0);
    store().setString(keys::kTrailerName, kind);
    tmgr().trailerManagment();
    std::vector<bool> states = trailerStates();
    int hitched = 0, parkedGone = 0;
    for (size_t i = 0; i < 4; ++i) hitched += states[i];
    for (size_t i = 4; i < 8; ++i) parkedGone += !states[i];
    EXPECT_EQ(hitched, 1);
    EXPECT_EQ(parkedGone, 1);
    EXPECT_TRUE(active(std::string("/Truck/") + kind));
  }
}

TEST_F(Trailers, WithoutAKnownNameTheToggleOnlyFlipsTheState) {
  for (const char* name : {"", "Tank", "dorse"}) {
    SCOPED_TRACE(name);
    store().setString(keys::kTrailerName, name);
    store().setInt(keys::kTrailerInt, 0);
    std::vector<bool> before = trailerStates();
    tmgr().trailerManagment();
    EXPECT_EQ(store().getInt(keys::kTrailerInt), 1);
    tmgr().trailerManagment();
    EXPECT_EQ(store().getInt(keys::kTrailerInt), 0);
    EXPECT_EQ(trailerStates(), before);
  }
}

TEST_F(Trailers, AnUnknownStateDoesNothing) {
  store().setString(keys::kTrailerName, "tank");
  store().setInt(keys::kTrailerInt, 2);
  std::vector<bool> before = trailerStates();
  tmgr().trailerManagment();
  EXPECT_EQ(store().getInt(keys::kTrailerInt), 2);
  EXPECT_EQ(trailerStates(), before);
}

TEST_F(Trailers, ButtonWatcherShowsTheButtonWhileATrailerIsHitched) {
  node("/UI/TrailerButton").setActive(true);
  seconds(1.f);
  frames(1);
  EXPECT_FALSE(active("/UI/TrailerButton"));  // nothing hitched
  node("/Truck/bosDorse").setActive(true);
  seconds(0.5f);
  EXPECT_FALSE(active("/UI/TrailerButton"));  // not before the next check
  seconds(0.5f);
  EXPECT_TRUE(active("/UI/TrailerButton"));
  node("/Truck").setActive(false);  // hitched, but not active in the scene
  seconds(1.f);
  EXPECT_FALSE(active("/UI/TrailerButton"));
}

TEST_F(Trailers, LeaveTrailerZoneShowsItsButtonWhileAnythingIsInside) {
  place("/Truck", {0, 0, -302});
  frames(1);
  EXPECT_TRUE(active("/UI/LeaveTrailerButton"));
  place("/Truck", {0, 0, -100});
  frames(1);
  EXPECT_FALSE(active("/UI/LeaveTrailerButton"));
}

}  // namespace
}  // namespace truck::testing
