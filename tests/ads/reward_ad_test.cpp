// Rewarded videos, interstitials and the cross-promotion rule, on the
// controllable advert and promotion services.
#include "ads/reward_ad.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/registry.h"
#include "platform/services/scripted_ad_service.h"
#include "platform/services/scripted_promo_service.h"
#include "state/keys.h"

namespace truck {
namespace {

// Runs RewardAD against scripted services in place of the game's own. Members are initialised in
// declaration order, so rt must stay first: the two service references are taken from it. The
// pointers below them lead into the scene last started, and startScene() renews them.
struct Adverts : ::testing::Test {
  std::unique_ptr<Runtime> rt = makeGameRuntime();
  // setService returns the base type; the cast holds because the object just handed over is the
  // scripted one.
  ScriptedAdService& ads =
      static_cast<ScriptedAdService&>(rt->setService<AdService>(std::make_unique<ScriptedAdService>()));
  ScriptedPromoService& promo =
      static_cast<ScriptedPromoService&>(rt->setService<PromoService>(std::make_unique<ScriptedPromoService>(*rt)));
  RewardAD* reward = nullptr;
  VehicleRig* truck = nullptr;
  SceneNode* crossPromo = nullptr;

  // A fresh scene holding a RewardAD, as each visit to a scene with adverts.
  void startScene() {
    auto scene = std::make_unique<Scene>(*rt, "Career");
    truck = &scene->createNode("Truck").add<VehicleRig>();
    crossPromo = &scene->createNode("CrossPromo");
    // Hidden beforehand, so a visible node later shows that the promotion rule switched it on.
    crossPromo->setActive(false);
    reward = &scene->createNode("Ads").add<RewardAD>();
    reward->crossPromo = crossPromo;
    reward->targetVehicle = truck;
    // Only ownership moves here, not the scene itself, so the pointers taken above stay good.
    rt->replaceScene(std::move(scene));
    rt->frame(0.02f);
  }
  PrefStore& store() { return rt->store(); }
  int logged(std::string_view line) { return rt->log().count(line); }
};

TEST_F(Adverts, StartingASceneStartsBothServicesWithConsent) {
  startScene();
  EXPECT_EQ(promo.initializeCalls(), 1);
  EXPECT_EQ(ads.initializeCalls(), 1);
  EXPECT_TRUE(ads.userConsent());
}

// Each row starts from 100 money, an empty stored tank, the fuel flag at 1 and stopped time. A
// completed kind 1 adds 1500 for 1600 and leaves time stopped; kind 2 adds 2000 for 2100 and
// restarts it; kind 3 fills the tank to 50, clears the flag and restarts time. An aborted video
// changes none of these.
TEST_F(Adverts, RewardsByKindAndOutcome) {
  struct Case {
    int kind;
    bool completed;
    int money;                  // "totalMoney" after
    std::optional<float> tank;  // the truck's fuel after (empty: untouched)
    int fuelControl;            // after
    float timeScale;            // after, from 0
    std::string event;          // the scene's follow-up that ran, after the grant
  };
  const Case cases[] = {
      {1, true, 1600, {}, 1, 0.f, "onReward1500"},      {1, false, 100, {}, 1, 0.f, "onNoReward1500"},
      {2, true, 2100, {}, 1, 1.f, "onReward2000"},      {2, false, 100, {}, 1, 0.f, "onNoReward2000"},
      {3, true, 100, 50.f, 0, 1.f, "onRewardOverFuel"}, {3, false, 100, {}, 1, 0.f, "onNoRewardOverFuel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.completed ? " completed" : " aborted"));
    // The store outlives each scene, so every row has to put back what the one before it changed.
    store().setInt(keys::kTotalMoney, 100);
    store().setFloat(keys::kFuel, 0.f);
    store().setInt(keys::kFuelControl, 1);
    startScene();
    // Set after startScene(), which makes a new truck. Being different from the stored 0, it shows
    // which level the reward builds on: 50 from the store, 57 from the truck.
    truck->fuel = 7.f;
    rt->setTimeScale(0.f);
    std::vector<std::string> ran;
    const std::pair<Event*, const char*> events[] = {
        {&reward->onReward1500, "onReward1500"},         {&reward->onNoReward1500, "onNoReward1500"},
        {&reward->onReward2000, "onReward2000"},         {&reward->onNoReward2000, "onNoReward2000"},
        {&reward->onRewardOverFuel, "onRewardOverFuel"}, {&reward->onNoRewardOverFuel, "onNoRewardOverFuel"}};
    // All six events are watched, so a wrong or repeated follow-up would show up in ran. The
    // listeners hold c and ran by reference, which works because they sit on this row's RewardAD
    // and fire within the row.
    for (auto [event, name] : events)
      event->addListener([&, name = std::string(name)](const Json*) {
        // Runs once the grant is in: the follow-up sees what was granted.
        EXPECT_EQ(store().getInt(keys::kTotalMoney), c.money);
        ran.push_back(name);
      });
    // The log runs on across rows; counting from this total leaves out earlier rows' lines.
    uint64_t from = rt->log().total();
    ads.setRewardedOutcome(c.completed ? ScriptedAdService::Rewarded::Complete : ScriptedAdService::Rewarded::Abort);
    reward->AdReward(c.kind);
    EXPECT_EQ(ran, std::vector<std::string>{c.event});

    EXPECT_EQ(store().getInt(keys::kTotalMoney), c.money);
    EXPECT_FLOAT_EQ(truck->fuel, c.tank.value_or(7.f));
    EXPECT_EQ(store().getInt(keys::kFuelControl), c.fuelControl);
    EXPECT_FLOAT_EQ(rt->timeScale(), c.timeScale);
    EXPECT_EQ(rt->log().count("Fonksiyon çalışıyor", from), 1);
    EXPECT_EQ(rt->log().count(std::string("Closed rewarded from: TestNetwork -> Completed ") +
                                  (c.completed ? "True" : "False"), from),
              1);
    EXPECT_EQ(rt->log().count("reklam yüklenmedi veya iptal edildi.", from), c.completed ? 0 : 1);
    EXPECT_EQ(rt->log().count("ödül verildi sorun yok.", from), c.completed ? 1 : 0);
  }
}

// The stored 80 plus 50 gives 130; the truck's own 3 plays no part, and the store keeps 80. No
// outcome is set, so the test relies on the scripted service completing videos by default.
TEST_F(Adverts, FuelRewardAddsFiftyToTheStoredLevelWithoutCap) {
  store().setFloat(keys::kFuel, 80.f);
  startScene();
  truck->fuel = 3.f;
  reward->AdReward(3);
  EXPECT_FLOAT_EQ(truck->fuel, 130.f);
  EXPECT_FLOAT_EQ(store().getFloat(keys::kFuel), 80.f);
}

TEST_F(Adverts, OtherKindsAskForNoVideo) {
  startScene();
  for (int kind : {0, 4, -1}) reward->AdReward(kind);
  EXPECT_EQ(ads.rewardedRequests(), 0);
  EXPECT_EQ(logged("Fonksiyon çalışıyor"), 0);
}

// Hold keeps the video open while the scene is replaced, so its result arrives with the asking
// component gone. A grant would have made the money 1600. After the replacement, reward must not
// be used.
TEST_F(Adverts, AVideoEndingAfterItsSceneWentGrantsNothing) {
  store().setInt(keys::kTotalMoney, 100);
  startScene();
  ads.setRewardedOutcome(ScriptedAdService::Rewarded::Hold);
  reward->AdReward(1);
  rt->replaceScene(std::make_unique<Scene>(*rt, "Menu"));
  ads.finishRewarded(true);
  EXPECT_EQ(store().getInt(keys::kTotalMoney), 100);
}

// The log line speaks of resuming, yet the time scale must stay at 0. The trailing space is part
// of the expected text.
TEST_F(Adverts, InterstitialLogsItsAdvertiserAndChangesNothing) {
  store().setInt(keys::kTotalMoney, 100);
  startScene();
  rt->setTimeScale(0.f);
  reward->ADgecis();
  EXPECT_EQ(ads.interstitialRequests(), 1);
  EXPECT_EQ(logged("Interstitial closed from: TestNetwork -> Resume Game "), 1);
  EXPECT_EQ(store().getInt(keys::kTotalMoney), 100);
  EXPECT_FLOAT_EQ(rt->timeScale(), 0.f);
}

// kPromo alternates: the first start turns 0 into 1 and shows nothing, the second shows the node
// and sets it back to 0. The key carries over because every start shares one store.
TEST_F(Adverts, CrossPromotionShowsOnEverySecondSuccessfulStart) {
  const bool shown[] = {false, true, false, true};
  for (size_t i = 0; i < std::size(shown); ++i) {
    SCOPED_TRACE(i);
    startScene();
    EXPECT_EQ(crossPromo->activeSelf(), shown[i]);
    EXPECT_EQ(store().getInt(keys::kPromo), shown[i] ? 0 : 1);
    EXPECT_EQ(store().getInt(keys::kPromoSuccess), 1);
  }
  EXPECT_EQ(logged("Load Success"), 4);
}

TEST_F(Adverts, CrossPromotionNeverShowsOnceThePromotedAppWasOpened) {
  store().setInt(keys::kPromoClick, 1);
  for (int promoValue : {0, 1, 5}) {
    SCOPED_TRACE(promoValue);
    store().setInt(keys::kPromo, promoValue);
    startScene();
    // With kPromo at 0, an app not yet opened would appear only on the second start, so one start
    // would prove nothing.
    startScene();
    EXPECT_FALSE(crossPromo->activeSelf());
    EXPECT_EQ(store().getInt(keys::kPromo), promoValue);
    EXPECT_EQ(store().getInt(keys::kPromoSuccess), 1);
  }
}

TEST_F(Adverts, AFailedPromotionStartLogsTheErrorAndLeavesTheKeys) {
  promo.setInitOutcome(false);
  promo.setInitError("no network");
  // At 1, a successful start would show the promotion, so the hidden node below is due to the
  // failure.
  store().setInt(keys::kPromo, 1);
  startScene();
  EXPECT_EQ(logged("no network"), 1);
  EXPECT_EQ(logged("Load Success"), 0);
  EXPECT_EQ(store().getInt(keys::kPromo), 1);
  EXPECT_FALSE(store().hasKey(keys::kPromoSuccess));
  EXPECT_FALSE(crossPromo->activeSelf());
}

TEST_F(Adverts, ClosingThePopupLogsAndClearsThePromotionState) {
  startScene();
  reward->ForceShowPromo();
  ASSERT_TRUE(promo.popupOpen());
  promo.closePopup();
  EXPECT_EQ(logged("Popup closed"), 1);
  // The default of -1 tells a stored 0 from a missing key. startScene() had left the key at 1, so
  // closing really changes it.
  EXPECT_EQ(store().getInt(keys::kPromoSuccess, -1), 0);

  store().setInt(keys::kPromoSuccess, 1);
  promo.setPopupDue(true);
  reward->ShowPromo();
  ASSERT_TRUE(promo.popupOpen());
  // Opening the app closes the popup as well, hence the second log line, and sets the click key
  // that stops cross-promotion from then on.
  promo.openApp();
  EXPECT_EQ(logged("Popup closed"), 2);
  EXPECT_EQ(logged("Image name " + promo.campaign().imageName + " was clicked"), 1);
  EXPECT_EQ(store().getInt(keys::kPromoSuccess, -1), 0);
  EXPECT_EQ(store().getInt(keys::kPromoClick), 1);

  promo.setPopupDue(false);
  reward->ShowPromo();
  EXPECT_FALSE(promo.popupOpen());
}

}  // namespace
}  // namespace truck
