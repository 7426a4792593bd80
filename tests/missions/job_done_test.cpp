// The result panel: completes the placed mission and pays its prize on every
// show, with the prize in "N0" + "$" and the time taken in whole seconds,
// and stops the clock at that time.
#include "missions/job_done.h"

#include "missions/mission_manager.h"
#include "missions_fixture.h"

namespace truck {
namespace {

class Result : public testing::MissionsFixture {
 protected:
  void enter(int32_t chosen) {
    MissionManager::selectedMission = chosen;
    loadBuild(1);
    frames(1);
  }
  JobDone& result() { return get<JobDone>("/Canvas/Result"); }
  MissionManager& manager() { return get<MissionManager>("/Manager"); }
};

TEST_F(Result, ShowCompletesTheMissionPaysAndOpensThePanel) {
  store().setInt("coin", 200);
  enter(0);  // prize 1500
  manager().jobTime = 125.9f;
  result().Show();
  EXPECT_EQ(store().getInt("test.missionA"), 1);
  EXPECT_EQ(store().getInt("coin"), 1700);
  EXPECT_EQ(text("/Canvas/Coins"), "1,700$");
  EXPECT_EQ(text("/Canvas/Result/Panel/Reward"), "1,500$");
  EXPECT_EQ(text("/Canvas/Result/Panel/Time"), "2M 5SN.");
  EXPECT_TRUE(active("/Canvas/Result/Panel"));
  // The game goes on behind the panel.
  EXPECT_EQ(rt->timeScale(), 1.f);
}

TEST_F(Result, TheClockStopsAtTheTimeTheResultShows) {
  enter(0);
  frames(150);  // three seconds more on the clock than on the job
  manager().jobTime = 23.47f;
  result().Show();
  frames(100);
  EXPECT_EQ(text("/Canvas/Result/Panel/Time"), "23SN.");
  EXPECT_EQ(text("/Canvas/Clock"), "00 : 23 : 47");
}

TEST_F(Result, EveryShowPaysAgainAndRefreshesBothTexts) {
  enter(1);  // prize 2500
  manager().jobTime = 30.f;
  result().Show();
  manager().jobTime = 61.f;
  get<TextLabel>("/Canvas/Result/Panel/Reward").text = "";
  result().Show();
  EXPECT_EQ(store().getInt("coin"), 5000);
  EXPECT_EQ(store().getInt("test.missionB"), 1);
  EXPECT_EQ(text("/Canvas/Result/Panel/Reward"), "2,500$");
  EXPECT_EQ(text("/Canvas/Result/Panel/Time"), "1M 1SN.");
}

TEST_F(Result, PrizeFollowsTheDevicesGroupSeparator) {
  Locale l;
  l.group = ".";
  rt->device().setLocale(l);
  enter(3);  // prize 1234567
  result().Show();
  EXPECT_EQ(text("/Canvas/Result/Panel/Reward"), "1.234.567$");
}

TEST_F(Result, WithoutAPlacedMissionNothingHappens) {
  enter(-1);
  result().Show();
  EXPECT_EQ(store().getInt("coin"), 0);
  EXPECT_FALSE(active("/Canvas/Result/Panel"));
}

TEST_F(Result, TimeTakenInWholeSecondsHoursAndMinutes) {
  struct Case {
    float seconds;
    const char* shown;
  } cases[] = {
      {0.f, "0SN."},          {0.99f, "0SN."},        {59.9f, "59SN."},    {60.f, "1M 0SN."},
      {125.7f, "2M 5SN."},    {3599.9f, "59M 59SN."}, {3600.f, "1H"},      {3725.f, "1H 2M"},
      {7260.f, "2H 1M"}, {7259.f, "2H"}, {36000.f, "10H"}, {-3.f, "0SN."},
  };
  for (auto& c : cases) EXPECT_EQ(JobDone::timeTaken(c.seconds), c.shown) << c.seconds;
}

}  // namespace
}  // namespace truck
