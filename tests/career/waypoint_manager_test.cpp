// The depot scanner and the job lifecycle on the nine-depot career fixture:
// depot i stands on a 3000-unit grid, depot 4 under the truck at the origin.
#include <gtest/gtest.h>

#include "career/task_manager.h"
#include "career/trailer_manager_creer.h"
#include "career/waypoint_manager.h"
#include "career/career_fixture.h"
#include "platform/ui/text_label.h"
#include "state/keys.h"
#include "world/waypoint.h"

namespace truck::testing {
namespace {

class Career : public CareerFixture {
 protected:
  void SetUp() override { load("career.json"); }

  waypointManager& wm() { return get<waypointManager>("/JobPoint"); }
  taskManager& tm() { return get<taskManager>("/Tasks"); }
  std::string depot(int i) { return "/Depots/D" + std::to_string(i); }
  std::string text(const std::string& path) { return get<TextLabel>(path).text; }
  int activeDorseler() {
    int n = 0;
    for (int i = 0; i < 4; ++i) n += active("/Truck/Dorse" + std::to_string(i));
    return n;
  }
  // Stands the truck at its depot, lets the job point find it and opens an offer.
  void viewOffer() {
    onePass();
    frames(2);
    ASSERT_TRUE(active("/UI/Offer"));
    wm().gorevGor();
  }
};

TEST_F(Career, StartClearsTheJobState) {
  store().setInt(keys::kGorevAl, 1);
  store().setInt(keys::kTrailerInt, 1);
  store().setInt(keys::kLeaveArea1, 1);
  load("career.json");
  frames(1);
  EXPECT_EQ(store().getInt(keys::kGorevAl), 0);
  EXPECT_EQ(store().getInt(keys::kTrailerInt), 0);
  EXPECT_EQ(store().getInt(keys::kLeaveArea1), 0);
  EXPECT_FALSE(active("/UI/End"));
  EXPECT_FALSE(active("/UI/Marker"));
  EXPECT_FALSE(active("/UI/Hint"));
  EXPECT_EQ(wm().runningRoutines(), 1u);
}

TEST_F(Career, ScannerPicksTheHighestIndexNearDepotEvenIfAnotherIsNearer) {
  place(depot(2), {800, 0, 0});
  place(depot(6), {100, 0, 0});  // depot 4 stands right under the truck
  onePass();
  EXPECT_EQ(store().getInt(keys::kYakindakiTask), 6);
  EXPECT_FLOAT_EQ(wm().mesafe, 100.f);
  EXPECT_NEAR(wm().mesafeAS, glm::length(Vec3(3000, 0, 3000)), 1e-2f);  // the last depot scanned
  expectNear(position("/JobPoint"), {100, 0, 0});
  EXPECT_EQ(get<Waypoint>("/UI/Marker").hedef.get(), &node(depot(6)));
  EXPECT_TRUE(active("/UI/Marker"));
}

TEST_F(Career, ScannerBoundaries) {
  struct Case {
    float distance;
    int yakindakiTask;  // depot 7 stands in for an older scan
    bool markerShown;
  } cases[] = {
      {849.9f, 4, false},  // near, but not within the waypoint's range
      {850.f, 7, true},    // not near: the first passes keep the stored depot
      {750.f, 4, false},   // within neither range test
      {749.9f, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    store().setInt(keys::kYakindakiTask, 7);
    load("career.json");
    place(depot(4), {c.distance, 0, 0});
    onePass();
    EXPECT_EQ(store().getInt(keys::kYakindakiTask), c.yakindakiTask);
    EXPECT_EQ(active("/UI/Marker"), c.markerShown);
    if (c.markerShown) expectNear(position("/JobPoint"), position(depot(c.yakindakiTask)));
    else expectNear(position("/JobPoint"), {0, -500, 0});
  }
}

TEST_F(Career, InactiveDepotsAreSkipped) {
  frames(1);  // the start shows every depot
  node(depot(8)).setActive(false);
  place(depot(7), {0, 0, 500});
  onePass();
  // Depot 7 is both the nearest active one with the highest index and the last scanned.
  EXPECT_EQ(store().getInt(keys::kYakindakiTask), 7);
  EXPECT_FLOAT_EQ(wm().mesafeAS, 500.f);
}

TEST_F(Career, AWholeJobFromOfferToPayout) {
  store().setInt(keys::kTotalMoney, 100);
  onePass();
  expectNear(position("/JobPoint"), position(depot(4)));
  EXPECT_EQ(get<Waypoint>("/UI/Marker").hedef.get(), &node(depot(4)));
  EXPECT_FALSE(active("/UI/OpenTask"));
  frames(2);
  EXPECT_TRUE(active("/UI/Offer"));  // the truck stands inside the job point

  wm().gorevGor();
  int dest = tm().random;
  ASSERT_NE(dest, 4);
  EXPECT_EQ(store().getInt(keys::kRandom), dest);
  EXPECT_EQ(text("/UI/Offer/Tones"), std::to_string(tm().itaskTones) + " TONS");

  wm().gorevAlBırak();
  EXPECT_EQ(store().getInt(keys::kGorevAl), 1);
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(active(depot(i)));
  EXPECT_FALSE(active("/UI/Marker"));
  EXPECT_EQ(activeDorseler(), 1);
  EXPECT_FALSE(active("/Truck/Dorse3"));
  EXPECT_EQ(store().getInt(keys::kTrailerInt), 1);
  expectNear(position("/JobPoint"), {0, 100, 0});
  frames(2);
  EXPECT_FALSE(active("/UI/Offer"));  // the rising job point left the truck

  // Away from the destination: the job point and the marker's goal go there.
  onePass();
  expectNear(position("/JobPoint"), position(depot(dest)));
  EXPECT_TRUE(active(depot(dest)));
  EXPECT_EQ(get<Waypoint>("/UI/Marker").hedef.get(), &node(depot(dest)));
  EXPECT_TRUE(active("/UI/OpenTask"));
  EXPECT_TRUE(active("/UI/Cancel"));
  EXPECT_EQ(text("/UI/OpenTask/Profit"), std::to_string(tm().itaskProfit) + " + EXTRAS");
  EXPECT_EQ(text("/UI/OpenTask/Tones"), std::to_string(tm().itaskTones) + " TONS");
  EXPECT_EQ(text("/UI/OpenTask/Distance"), rt->device().formatFixed(wm().mesafeAS, 1) + "m");

  // Drive to the destination.
  place("/Truck", position(depot(dest)) + Vec3(5, 0, 0));
  frames(2);
  EXPECT_TRUE(active("/UI/Hint"));
  EXPECT_TRUE(active("/Areas/A" + std::to_string(dest)));
  onePass();
  EXPECT_EQ(store().getInt(keys::kYakindakiTask), dest);
  EXPECT_TRUE(active("/UI/Marker"));
  EXPECT_EQ(text("/UI/OpenTask/Distance"), "5.0m");

  int pay = taskManager::earnings(tm().itaskProfit, tm().itaskTones, tm().itaskDistance);
  wm().gorevTeslim();
  EXPECT_EQ(store().getInt(keys::kTotalMoney), 100 + pay);
  EXPECT_EQ(store().getInt(keys::kComplatedLevel), 1);
  EXPECT_EQ(store().getInt(keys::kGorevAl), 0);
  EXPECT_EQ(store().getInt(keys::kTrailerInt), 0);
  EXPECT_EQ(activeDorseler(), 0);
  EXPECT_TRUE(active("/UI/End"));
  EXPECT_FALSE(active("/UI/Marker"));
  EXPECT_FALSE(active("/UI/Hint"));
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(active(depot(i)));
    EXPECT_FALSE(active("/Areas/A" + std::to_string(i)));
  }
  EXPECT_EQ(wm().runningRoutines(), 1u);

  // The next pass treats the destination as the depot the truck is at.
  onePass();
  expectNear(position("/JobPoint"), position(depot(dest)));
  EXPECT_FALSE(active("/UI/OpenTask"));
  EXPECT_FALSE(active("/UI/Cancel"));
  EXPECT_TRUE(active("/UI/Marker"));
}

TEST_F(Career, AJobTakenAtOnceAfterADeliveryStillLeadsToItsDestination) {
  onePass();
  frames(2);
  wm().gorevGor();
  wm().gorevAlBırak();
  onePass();
  int first = tm().random;
  place("/Truck", position(depot(first)));
  frames(2);
  onePass();
  wm().gorevTeslim();
  // The next offer and take come before any pass has seen the depots again.
  frames(2);
  wm().gorevGor();
  int second = tm().random;
  wm().gorevAlBırak();
  onePass();
  onePass();
  expectNear(position("/JobPoint"), position(depot(second)));
  EXPECT_TRUE(active(depot(second)));
  EXPECT_EQ(get<Waypoint>("/UI/Marker").hedef.get(), &node(depot(second)));
  place("/Truck", position(depot(second)));
  frames(2);
  EXPECT_TRUE(active("/UI/Hint"));
}

TEST_F(Career, CancelPaysNothingAndHidesTheTrailerAtOnce) {
  store().setInt(keys::kTotalMoney, 100);
  viewOffer();
  wm().gorevAlBırak();
  ASSERT_EQ(activeDorseler(), 1);
  wm().gorevIptal();
  EXPECT_EQ(activeDorseler(), 0);
  EXPECT_EQ(store().getInt(keys::kTotalMoney), 100);
  EXPECT_EQ(store().getInt(keys::kComplatedLevel), 0);
  EXPECT_EQ(store().getInt(keys::kGorevAl), 0);
  EXPECT_EQ(store().getInt(keys::kTrailerInt), 0);
  EXPECT_FALSE(active("/UI/End"));
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(active(depot(i)));
}

TEST_F(Career, TakingAJobTwiceTakesItOnce) {
  viewOffer();
  wm().gorevAlBırak();
  wm().gorevAlBırak();
  EXPECT_EQ(activeDorseler(), 1);
  EXPECT_EQ(store().getInt(keys::kGorevAl), 1);
  EXPECT_EQ(store().getInt(keys::kTrailerInt), 1);
  expectNear(position("/JobPoint"), {0, 100, 0});
}

TEST_F(Career, DeliveringOrCancellingTwiceLeavesOneScanner) {
  for (auto op : {&waypointManager::gorevTeslim, &waypointManager::gorevIptal}) {
    load("career.json");
    frames(1);
    (wm().*op)();
    (wm().*op)();
    EXPECT_EQ(wm().runningRoutines(), 1u);
    place("/Truck", {0, 0, 400});  // the scanner still runs: it measures the new place
    onePass();
    EXPECT_FLOAT_EQ(wm().mesafe, 400.f);
  }
}

TEST_F(Career, AJobDoesNotSurviveLeavingTheScene) {
  viewOffer();
  wm().gorevAlBırak();
  load("career.json");
  frames(1);
  EXPECT_EQ(store().getInt(keys::kGorevAl), 0);
  EXPECT_EQ(store().getInt(keys::kTrailerInt), 0);
  EXPECT_EQ(activeDorseler(), 0);
  wm().gorevAlBırak();  // and a new job can be taken
  EXPECT_EQ(activeDorseler(), 1);
}

TEST_F(Career, DamagedStoredDepotIndicesReadAsDepotZero) {
  store().setInt(keys::kYakindakiTask, 42);
  load("career.json");
  place("/Truck", {1500, 0, 1500});  // near no depot, so the scan keeps 42
  onePass();
  EXPECT_EQ(store().getInt(keys::kYakindakiTask), 42);
  expectNear(position("/JobPoint"), position(depot(0)));
  EXPECT_EQ(get<Waypoint>("/UI/Marker").hedef.get(), &node(depot(0)));

  wm().gorevGor();
  EXPECT_NE(tm().random, 0);
  EXPECT_NEAR(tm().itaskDistance, glm::distance(position(depot(0)), position(depot(tm().random))), 1e-2f);

  wm().gorevAlBırak();
  store().setInt(keys::kRandom, -3);
  onePass();
  expectNear(position("/JobPoint"), position(depot(0)));
  EXPECT_TRUE(active(depot(0)));
  place("/Truck", position(depot(0)));
  frames(2);
  EXPECT_TRUE(active("/Areas/A0"));
  EXPECT_TRUE(active("/UI/Hint"));
}

TEST_F(Career, JobLoopRunsWithoutTheOptionalLinks) {
  wm().waypointUIX.reset();
  wm().trailerManagerCreerX.reset();
  store().setInt(keys::kTotalMoney, 0);
  viewOffer();
  wm().gorevAlBırak();
  EXPECT_EQ(activeDorseler(), 0);
  EXPECT_EQ(store().getInt(keys::kTrailerInt), 0);
  onePass();
  int dest = tm().random;
  expectNear(position("/JobPoint"), position(depot(dest)));
  wm().gorevTeslim();
  EXPECT_EQ(store().getInt(keys::kComplatedLevel), 1);
  EXPECT_GT(store().getInt(keys::kTotalMoney), 0);
}

}  // namespace
}  // namespace truck::testing
