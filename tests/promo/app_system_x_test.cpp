// The more-apps popup's rewards: the first four store-link clicks pay 1000
// each, and the reward markers go from the front as clicks are used; a
// paid click shows its notice for a moment.
#include "promo/app_system_x.h"

#include "panel_fixture.h"

namespace truck {
namespace {

class AppSystemXTest : public testing::PanelFixture {
 protected:
  AppSystemXTest() {
    icon("/a.png", testing::encodePng(4, 4));
    serve("12345com.a<->A<->{base}/a.png<->com.b<->B<->{base}/a.png");
  }
  void loadWith(int paidClicks, int money) {
    rt->store().setInt("moneyForDownload", paidClicks);
    rt->store().setInt("totalMoney", money);
    load("AppSystemX");
    ASSERT_TRUE(runUntil([&] { return settled(); }));
  }
  void click(size_t entry) {
    pressEntry(entry);
    frames(1);
  }
  // Which of Coin1..Coin5 are still there.
  std::string markers() {
    std::string out;
    for (int i = 1; i <= 5; ++i) out += rt->scene().findNode("/Canvas/Rewards/Coin" + std::to_string(i)) ? 'o' : '-';
    return out;
  }
  int paid() { return rt->store().getInt("moneyForDownload"); }
  int money() { return rt->store().getInt("totalMoney"); }
};

TEST_F(AppSystemXTest, AFreshInstallRemovesTheFirstMarkerWhenThePanelStarts) {
  load("AppSystemX");
  frames(1);  // markers go at the end of the starting frame
  EXPECT_EQ(markers(), "-oooo");
  EXPECT_FALSE(rt->store().hasKey("moneyForDownload"));
}

TEST_F(AppSystemXTest, StartingAfterSomePaidClicksRemovesOneMoreThanWereUsed) {
  for (int used = 0; used <= 4; ++used) {
    rt->store().setInt("moneyForDownload", used);
    load("AppSystemX");
    frames(1);
    std::string want = std::string(size_t(std::min(used + 1, 5)), '-') + std::string(size_t(std::max(4 - used, 0)), 'o');
    EXPECT_EQ(markers(), want) << used;
  }
}

TEST_F(AppSystemXTest, FourClicksPayFourThousandAndRemoveEveryMarker) {
  loadWith(0, 250);
  std::vector<std::string> seen;
  for (size_t i = 0; i < 4; ++i) {
    click(i % 2);  // whichever entries they are on
    frames(1);
    seen.push_back(markers());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"--ooo", "---oo", "----o", "-----"}));
  EXPECT_EQ(paid(), 4);
  EXPECT_EQ(money(), 4250);
}

TEST_F(AppSystemXTest, TheFifthPaidClickPaysNothing) {
  loadWith(3, 100);
  click(0);
  EXPECT_EQ(paid(), 4);
  EXPECT_EQ(money(), 1100);
  click(1);
  EXPECT_EQ(paid(), 4);
  EXPECT_EQ(money(), 1100);
  // It still reports the click and opens the store page.
  EXPECT_EQ(server.clicks("com.b"), 1);
  EXPECT_EQ(rt->device().openedUrls().back(), "market://details?id=com.b");
}

TEST_F(AppSystemXTest, PaysOnlyOnceTheReportHasFinished) {
  loadWith(0, 0);
  pressEntry(0);
  EXPECT_EQ(money(), 0);
  frames(1);
  EXPECT_EQ(money(), 1000);
}

TEST_F(AppSystemXTest, APaidClickShowsItsNoticeForAMomentAndAnUnpaidOneDoesNot) {
  loadWith(3, 0);
  SceneNode* notice = rt->scene().findNode("/Canvas/Status2");
  panelX().paidNotice = notice;
  panelX().noticeSeconds = 0.1f;
  click(0);
  EXPECT_TRUE(notice->activeSelf());
  frames(6);
  EXPECT_FALSE(notice->activeSelf());
  click(1);  // no rewards left
  EXPECT_FALSE(notice->activeSelf());
}

TEST_F(AppSystemXTest, MarkersBeyondTheListAndMarkersAlreadyGoneAreSkipped) {
  loadWith(3, 0);
  EXPECT_EQ(markers(), "----o");
  panelX().money.resize(2);  // a scene with fewer markers runs out earlier
  click(0);
  frames(1);
  EXPECT_EQ(paid(), 4);
  EXPECT_EQ(markers(), "----o");  // Coin5 is no longer in the list
}

TEST_F(AppSystemXTest, AFailedClickReportStillClearsTheBusyStateOpensTheStoreAndPays) {
  loadWith(0, 0);
  server.stop();
  click(0);
  EXPECT_FALSE(panel().isBusy);
  EXPECT_FALSE(node("/Canvas/Status2").activeSelf());
  EXPECT_EQ(rt->device().openedUrls(), std::vector<std::string>{"market://details?id=com.a"});
  EXPECT_EQ(money(), 1000);
  EXPECT_EQ(paid(), 1);
}

}  // namespace
}  // namespace truck
