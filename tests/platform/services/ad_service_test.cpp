// The simulated advert and promotion services the game runs with, and the
// controllable ones tests use: when each callback runs, and with what.
#include <gtest/gtest.h>

#include "platform/services/scripted_ad_service.h"
#include "platform/services/scripted_promo_service.h"
#include "platform/services/simulated_ad_service.h"
#include "platform/services/simulated_promo_service.h"

namespace truck {
namespace {

// Collects what a closing callback reports. The count tells a callback that never ran from one
// that ran twice, which the flag and name alone can't, since each call overwrites them.
struct Closed {
  int calls = 0;
  bool completed = false;
  std::string name;
};

// Members are initialised in order, so the runtime must stay above the service looked up from it.
// Both callback makers write into the same record, so its count adds up over all adverts of one
// test.
struct SimulatedAds : ::testing::Test {
  Runtime rt;
  AdService& ads = AdService::of(rt);
  Closed got;
  AdService::RewardedClosed rewarded() {
    return [this](bool c, std::string a) {
      ++got.calls;
      got.completed = c;
      got.name = std::move(a);
    };
  }
  // Leaves the completed flag as it was, because an interstitial reports only a name.
  AdService::InterstitialClosed interstitial() {
    return [this](std::string a) {
      ++got.calls;
      got.name = std::move(a);
    };
  }
  // Asks for initialisation and then runs one frame, so the service has a step to finish in. Tests
  // that expect an advert to show call this first.
  void ready() {
    ads.initialize();
    rt.frame(0.02f);
  }
};

TEST_F(SimulatedAds, IsTheDefaultServiceUnlessOneWasSet) {
  EXPECT_NE(dynamic_cast<SimulatedAdService*>(&ads), nullptr);
  Runtime other;
  auto& scripted = other.setService<AdService>(std::make_unique<ScriptedAdService>());
  // Comparing addresses proves that the lookup hands back the very object that was set, not merely
  // one of the same type.
  EXPECT_EQ(&AdService::of(other), &scripted);
}

TEST_F(SimulatedAds, VideoBeforeInitialisationDoesNotLoad) {
  ads.showRewardedVideo(rewarded());
  EXPECT_EQ(got.calls, 0);  // told in the next frame, never inside the call
  rt.frame(0.02f);
  EXPECT_EQ(got.calls, 1);
  EXPECT_FALSE(got.completed);
  EXPECT_EQ(ads.overlay(), nullptr);
}

TEST_F(SimulatedAds, WatchedVideoClosesItselfWithTheRewardEvenWhilePaused) {
  ready();
  EXPECT_TRUE(ads.isInitialized());
  // With game time stopped, the advert can only run out if it counts unscaled time; on scaled time
  // its elapsed value would stay at 0.
  rt.setTimeScale(0);
  ads.showRewardedVideo(rewarded());
  ASSERT_NE(ads.overlay(), nullptr);
  EXPECT_EQ(ads.overlay()->kind, AdOverlay::Kind::RewardedVideo);
  rt.frames(240, 0.02f);  // 4.8 s of 5
  EXPECT_EQ(got.calls, 0);
  EXPECT_NEAR(ads.overlay()->elapsed, 4.8f, 1e-3f);
  // Twenty more frames bring the total to 260 * 0.02 = 5.2 s, past the 5 s length with room for
  // rounding in the summed steps.
  rt.frames(20, 0.02f);
  EXPECT_EQ(got.calls, 1);
  EXPECT_TRUE(got.completed);
  EXPECT_EQ(got.name, "SimulatedNetwork");
  EXPECT_EQ(ads.overlay(), nullptr);
}

TEST_F(SimulatedAds, ClosingTheVideoEarlyForfeitsTheReward) {
  ready();
  ads.showRewardedVideo(rewarded());
  rt.frames(50, 0.02f);
  // One second in, so the reward isn't earned yet. The callback runs inside this call, with no
  // frame needed.
  ads.closeOverlay();
  EXPECT_EQ(got.calls, 1);
  EXPECT_FALSE(got.completed);
  // Six more seconds outlast the whole video, so a countdown that survived the early close would
  // show up as a second call.
  rt.frames(300, 0.02f);
  EXPECT_EQ(got.calls, 1);
}

TEST_F(SimulatedAds, SecondAdvertOverAnotherIsRefused) {
  ready();
  ads.showRewardedVideo(rewarded());
  // Each outcome adds a different amount: 1 for a refused video, 100 for a completed one, 1000 for
  // an interstitial callback. A sum of exactly 1 therefore means one refusal and silence from the
  // interstitial.
  int refused = 0;
  ads.showRewardedVideo([&](bool c, std::string) { refused += c ? 100 : 1; });
  ads.showInterstitial([&](std::string) { refused += 1000; });
  rt.frame(0.02f);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(ads.overlay()->kind, AdOverlay::Kind::RewardedVideo);
}

TEST_F(SimulatedAds, InterstitialClosesWhenClosedOrByItself) {
  ads.showInterstitial(interstitial());
  rt.frames(400, 0.02f);
  EXPECT_EQ(got.calls, 0);  // not ready: nothing showed
  ready();
  ads.showInterstitial(interstitial());
  ASSERT_NE(ads.overlay(), nullptr);
  EXPECT_EQ(ads.overlay()->kind, AdOverlay::Kind::Interstitial);
  ads.closeOverlay();
  EXPECT_EQ(got.calls, 1);
  ads.showInterstitial(interstitial());
  // 5.2 s with nobody closing it, so the second call counted below comes from the advert ending by
  // itself.
  rt.frames(260, 0.02f);
  EXPECT_EQ(got.calls, 2);
  EXPECT_EQ(ads.overlay(), nullptr);
}

TEST_F(SimulatedAds, CallbackMayAskForTheNextAdvert) {
  ready();
  int second = 0;
  // The next advert is requested from inside the first one's close. The first must already be gone
  // when its callback runs, or the request would be refused, and nothing after the callback may
  // clear the new overlay.
  ads.showRewardedVideo([&](bool, std::string) { ads.showInterstitial([&](std::string) { ++second; }); });
  ads.closeOverlay();
  ASSERT_NE(ads.overlay(), nullptr);
  EXPECT_EQ(ads.overlay()->kind, AdOverlay::Kind::Interstitial);
  ads.closeOverlay();
  EXPECT_EQ(second, 1);
}

TEST(ScriptedAds, RewardedVideosEndAsToldAndAreCounted) {
  // No runtime or frames here: with Abort or Complete the callback runs inside the show call
  // itself.
  ScriptedAdService ads(ScriptedAdService::Rewarded::Abort);
  std::vector<bool> ends;
  auto cb = [&](bool c, std::string) { ends.push_back(c); };
  ads.showRewardedVideo(cb);
  ads.setRewardedOutcome(ScriptedAdService::Rewarded::Complete);
  ads.showRewardedVideo(cb);
  EXPECT_EQ(ends, (std::vector<bool>{false, true}));
  // Hold keeps the callback until the test finishes it, so the list of ends doesn't grow at the
  // next request, though the request is counted.
  ads.setRewardedOutcome(ScriptedAdService::Rewarded::Hold);
  ads.showRewardedVideo(cb);
  EXPECT_EQ(ads.heldRewarded(), 1u);
  ads.finishRewarded(true);
  EXPECT_EQ(ends, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(ads.rewardedRequests(), 3);
  EXPECT_EQ(ads.heldRewarded(), 0u);
}

// The double and the game's own network must not drift apart: over an open
// advert a video is refused on the next poll and an interstitial shows nothing.
TEST(ScriptedAds, SecondAdvertOverAHeldOneIsRefusedAsOnTheNetwork) {
  for (bool heldIsVideo : {true, false}) {
    SCOPED_TRACE(heldIsVideo ? "over a video" : "over an interstitial");
    ScriptedAdService ads(ScriptedAdService::Rewarded::Hold);
    // Without this the interstitial would close at once in the second round, leaving nothing open
    // to refuse the later requests.
    ads.setInterstitialsCloseAtOnce(false);
    std::vector<bool> ends;
    int interstitials = 0;
    if (heldIsVideo) ads.showRewardedVideo([&](bool c, std::string) { ends.push_back(c); });
    else ads.showInterstitial([&](std::string) { ++interstitials; });
    ads.showRewardedVideo([&](bool c, std::string) { ends.push_back(c); });
    // Adds 100 rather than 1, so a callback from this refused interstitial can't be mistaken for
    // the held one closing.
    ads.showInterstitial([&](std::string) { interstitials += 100; });
    EXPECT_TRUE(ends.empty());  // told on the next poll, never inside the call
    ads.poll();
    EXPECT_EQ(ends, std::vector<bool>{false});
    if (heldIsVideo) ads.finishRewarded(true);
    else ads.closeInterstitials();
    // The refusal comes first and the held video's own end second; over an interstitial the
    // refusal is the only video result.
    EXPECT_EQ(ends, heldIsVideo ? (std::vector<bool>{false, true}) : std::vector<bool>{false});
    EXPECT_EQ(interstitials, heldIsVideo ? 0 : 1);
    EXPECT_FALSE(ads.overlayOpen());
  }
}

TEST(ScriptedAds, InterstitialsAndConsentAreRecorded) {
  ScriptedAdService ads;
  ads.initialize();
  ads.setUserConsent(true);
  int closed = 0;
  ads.showInterstitial([&](std::string) { ++closed; });
  // Applies to later requests: the first interstitial has already closed, while the next waits for
  // closeInterstitials.
  ads.setInterstitialsCloseAtOnce(false);
  ads.showInterstitial([&](std::string) { ++closed; });
  EXPECT_EQ(closed, 1);
  ads.closeInterstitials();
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(ads.initializeCalls(), 1);
  EXPECT_TRUE(ads.userConsent());
  EXPECT_EQ(ads.interstitialRequests(), 2);
}

struct Promo : ::testing::Test {
  Runtime rt;
  std::vector<std::string> journal;
  PromoService::InitDone init() {
    // The error text is appended on success too, so an entry of exactly "init ok" also proves that
    // the error was empty.
    return [this](bool ok, std::string e) { journal.push_back(std::string(ok ? "init ok" : "init failed: ") + e); };
  }
  PromoService::PopupClosed closed() {
    return [this](bool clicked, std::string name) {
      journal.push_back(std::string(clicked ? "clicked " : "closed ") + name);
    };
  }
};

TEST_F(Promo, SimulatedInitialisesInTheNextFrame) {
  PromoService& p = PromoService::of(rt);
  p.initialize(init());
  EXPECT_TRUE(journal.empty());
  rt.frame(0.02f);
  EXPECT_EQ(journal, (std::vector<std::string>{"init ok"}));
  EXPECT_TRUE(p.isInitialized());
}

TEST_F(Promo, SimulatedPopupIsDueOncePerInitialisation) {
  PromoService& p = PromoService::of(rt);
  // Before initialisation nothing is due, so this request opens no popup.
  p.showPopupIfDue(closed());
  EXPECT_FALSE(p.popupOpen());
  p.initialize(init());
  rt.frame(0.02f);
  p.showPopupIfDue(closed());
  ASSERT_TRUE(p.popupOpen());
  EXPECT_TRUE(p.closePopup());
  // The popup shown above used up this initialisation's turn, so closing it doesn't make another
  // one due.
  p.showPopupIfDue(closed());
  EXPECT_FALSE(p.popupOpen());
  p.showPopup(closed());  // at once, due or not
  EXPECT_TRUE(p.popupOpen());
  EXPECT_FALSE(rt.store().hasKey("promoClick"));
}

TEST_F(Promo, OpeningThePromotedAppRecordsTheClickAndOpensItsLink) {
  PromoService& p = PromoService::of(rt);
  p.initialize(init());
  rt.frame(0.02f);
  p.showPopup(closed());
  EXPECT_TRUE(p.openApp());
  EXPECT_FALSE(p.popupOpen());
  EXPECT_EQ(rt.store().getInt("promoClick"), 1);
  // Comparing the whole list shows that the link was opened once and nothing else was.
  EXPECT_EQ(rt.device().openedUrls(), std::vector<std::string>{p.campaign().url});
  EXPECT_EQ(journal.back(), "clicked " + p.campaign().imageName);
  // The first call closed the popup, and with none open there is no app to open, so this returns
  // false.
  EXPECT_FALSE(p.openApp());
  // Once the app was opened the popup is never due again.
  p.initialize(init());
  rt.frame(0.02f);
  p.showPopupIfDue(closed());
  EXPECT_FALSE(p.popupOpen());
}

TEST_F(Promo, ScriptedInitialisationEndsAsTold) {
  ScriptedPromoService p(rt);
  p.setInitOutcome(false);
  p.initialize(init());
  // With no outcome set, the second initialisation stays pending until finishInit; the journal
  // still holds only the first failure.
  p.setInitOutcome(std::nullopt);
  p.initialize(init());
  EXPECT_EQ(journal, (std::vector<std::string>{"init failed: Initialization failed"}));
  EXPECT_FALSE(p.isInitialized());
  p.finishInit(true);
  EXPECT_EQ(journal.back(), "init ok");
  EXPECT_TRUE(p.isInitialized());
  EXPECT_EQ(p.initializeCalls(), 2);
}

TEST_F(Promo, ScriptedPopupShowsWhenDueAndWaitsForAButton) {
  ScriptedPromoService p(rt);
  p.setPopupDue(false);
  p.showPopupIfDue(closed());
  EXPECT_FALSE(p.popupOpen());
  p.setPopupDue(true);
  p.showPopupIfDue(closed());
  p.showPopup(closed());  // one popup at a time
  EXPECT_TRUE(p.popupOpen());
  EXPECT_TRUE(p.closePopup());
  // A single entry shows that the callbacks of the request not due and of the refused one never
  // ran. The name after "closed " is empty here.
  EXPECT_EQ(journal, (std::vector<std::string>{"closed "}));
  EXPECT_EQ(p.popupsShown(), 1);
  // Requests count even when nothing shows: one not due, one shown and one refused make 3, against
  // 1 popup shown.
  EXPECT_EQ(p.popupRequests(), 3);
}

}  // namespace
}  // namespace truck
