// The job offer's draws and texts, and the payout, on the career fixture.
#include <gtest/gtest.h>

#include <set>

#include "career/career_fixture.h"
#include "career/task_manager.h"
#include "career/waypoint_manager.h"
#include "platform/ui/text_label.h"
#include "state/keys.h"

namespace truck::testing {
namespace {

// Checks how a job offer is drawn, shown, stored and finally paid. Each test puts its starting
// values in the store or in the task manager's public fields, calls the manager and then reads the
// fields, the UI labels and the store. One frame runs after loading, so that start-up, which
// resets the job state, is over before a test writes its own keys. The pay is the profit plus ten
// per ton plus a tenth of the distance, cut to whole money.
class Offer : public CareerFixture {
 protected:
  void SetUp() override {
    load("career.json");
    frames(1);
  }
  taskManager& tm() { return get<taskManager>("/Tasks"); }
  std::string text(const std::string& path) { return get<TextLabel>(path).text; }
};

TEST_F(Offer, NeverPicksTheTrucksOwnDepotAndDrawsWithinRange) {
  store().setInt(keys::kYakindakiTask, 4);
  std::set<int> destinations, tones, profits;
  // The draws are random, so the loop has to be long enough to meet both ends of each range.
  // Profit is the hardest, with 1100 values from 2000 to 3099; an even draw would give each about
  // 18 hits in 20000 rounds.
  for (int i = 0; i < 20000; ++i) {
    tm().taskCreator();
    destinations.insert(tm().random);
    tones.insert(tm().itaskTones);
    profits.insert(tm().itaskProfit);
  }
  EXPECT_EQ(destinations, (std::set<int>{0, 1, 2, 3, 5, 6, 7, 8}));
  EXPECT_EQ(*tones.begin(), 20);
  EXPECT_EQ(*tones.rbegin(), 49);
  EXPECT_EQ(tones.size(), 30u);
  EXPECT_EQ(*profits.begin(), 2000);
  EXPECT_EQ(*profits.rbegin(), 3099);
}

TEST_F(Offer, ShowsAndStoresTheOffer) {
  store().setInt(keys::kYakindakiTask, 4);
  tm().taskCreator();
  // Depot 4 is the middle of a 3 by 3 grid with 3000 units between neighbours, so the distance is
  // 3000 to a side depot or 3000 times the square root of 2, about 4242.6, to a corner.
  float want = glm::distance(position("/Depots/D4"), position("/Depots/D" + std::to_string(tm().random)));
  EXPECT_FLOAT_EQ(tm().itaskDistance, want);
  EXPECT_EQ(store().getInt(keys::kRandom), tm().random);
  EXPECT_FLOAT_EQ(store().getFloat(keys::kItaskDistance), tm().itaskDistance);
  EXPECT_FLOAT_EQ(store().getFloat(keys::kItaskTones), static_cast<float>(tm().itaskTones));
  EXPECT_FLOAT_EQ(store().getFloat(keys::kItaskProfit), static_cast<float>(tm().itaskProfit));
  EXPECT_EQ(text("/UI/Offer/Profit"), std::to_string(tm().itaskProfit) + " + EXTRAS");
  EXPECT_EQ(text("/UI/Offer/Tones"), std::to_string(tm().itaskTones) + " TONS");
  EXPECT_EQ(text("/UI/Offer/Distance"), rt->device().formatFixed(want, 1) + "m");
  EXPECT_TRUE(text("/UI/Offer/Distance") == "3000.0m" || text("/UI/Offer/Distance") == "4242.6m");
}

// In the first case 2500 + 30 * 10 + 96.5 / 10 gives 2809.65: the summary keeps the fraction, the
// balance grows by 2809. The second, 2200.999, shows that the pay is cut and not rounded, while
// the distance label does round, from 9.99 to 10.0.
TEST_F(Offer, PayoutShowsTheDistanceBonusWithItsFractionAndPaysItTruncated) {
  struct Case {
    int profit, tones;
    float distance;
    const char* summary;
    const char* distanceText;
    int paid;
  } cases[] = {
      {2500, 30, 96.5f, "Earnings $2500 + 300 + 9.65", "96.5m", 2809},
      {2000, 20, 9.99f, "Earnings $2000 + 200 + 0.999", "10.0m", 2200},
      {3000, 41, 1234.5f, "Earnings $3000 + 410 + 123.45", "1234.5m", 3533},
      {3099, 49, 4242.6406f, "Earnings $3099 + 490 + 424.2641", "4242.6m", 4013},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    // endTask adds to both keys, so each case sets them again; the non-zero start shows that the
    // pay is added and does not replace the balance.
    store().setInt(keys::kTotalMoney, 40);
    store().setInt(keys::kComplatedLevel, 2);
    tm().itaskProfit = c.profit;
    tm().itaskTones = c.tones;
    tm().itaskDistance = c.distance;
    tm().endTask();
    EXPECT_EQ(text("/UI/End/Profit"), c.summary);
    EXPECT_EQ(text("/UI/End/Distance"), c.distanceText);
    EXPECT_EQ(text("/UI/End/Tones"), std::to_string(c.tones) + " TONS");
    EXPECT_EQ(store().getInt(keys::kTotalMoney), 40 + c.paid);
    EXPECT_EQ(store().getInt(keys::kComplatedLevel), 3);
  }
}

TEST_F(Offer, TextsFollowTheDevicesNumberFormat) {
  rt->device().setLocale({",", ".", "tr"});
  tm().itaskProfit = 2500;
  tm().itaskTones = 30;
  tm().itaskDistance = 96.5f;
  tm().endTask();
  EXPECT_EQ(text("/UI/End/Profit"), "Earnings $2500 + 300 + 9,65");
  EXPECT_EQ(text("/UI/End/Distance"), "96,5m");
}

TEST_F(Offer, ViewingAgainReplacesTheOffer) {
  tm().taskCreator();
  tm().taskCreator();
  // Taken from the second offer's fields; if the first still counted, the balance would end up
  // higher.
  int pay = taskManager::earnings(tm().itaskProfit, tm().itaskTones, tm().itaskDistance);
  store().setInt(keys::kTotalMoney, 0);
  tm().endTask();
  EXPECT_EQ(store().getInt(keys::kTotalMoney), pay);
}

TEST_F(Offer, ViewingWhileAJobRunsPaysThatJobWithoutANewDraw) {
  tm().taskCreator();
  int random = tm().random, tones = tm().itaskTones, profit = tm().itaskProfit;
  int pay = taskManager::earnings(profit, tones, tm().itaskDistance);
  // With this key at 1, gorevGor pays the running job instead of drawing, so the offer's values
  // are copied before the call.
  store().setInt(keys::kGorevAl, 1);
  store().setInt(keys::kTotalMoney, 10);
  get<waypointManager>("/JobPoint").gorevGor();
  EXPECT_EQ(store().getInt(keys::kTotalMoney), 10 + pay);
  EXPECT_EQ(store().getInt(keys::kComplatedLevel), 1);
  EXPECT_EQ(tm().random, random);
  EXPECT_EQ(tm().itaskTones, tones);
  EXPECT_EQ(tm().itaskProfit, profit);
  EXPECT_EQ(store().getInt(keys::kRandom), random);
}

}  // namespace
}  // namespace truck::testing
