// Both more-apps panels against a real promotion server on loopback: the
// catalogue, icons one at a time, entries, names, presses and click
// reports, the content's height and closing.
#include "promo/app_system.h"

#include "panel_fixture.h"

namespace truck {
namespace {

using testing::PanelFixture;

// Runs the same tests on two panels that differ in scene name and server path, each against a
// local promotion server. A test registers icons and a catalogue, loads the panel's scene and runs
// frames until it has settled, then compares the entries, lists, log and the requests the server
// saw. Presses are followed by further frames, because the store page opens only after the click
// report is done. The last tests cover behaviour checked on one panel alone.
class BothPanels : public PanelFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  bool isX() const { return std::string(GetParam()) == "AppSystemX"; }
  // The two panels post to different paths, so each request check goes through here to hold for
  // both.
  std::string path() const { return isX() ? PromoServer::kPopupPath : PromoServer::kPanelPath; }
};
INSTANTIATE_TEST_SUITE_P(Panels, BothPanels, ::testing::Values("AppSystem", "AppSystemX"));

TEST_P(BothPanels, ThreePartsGiveOneEntryOnTheirOwnPath) {
  icon("/a.png", testing::encodePng(64, 48));
  // Five characters come before the first package and are dropped, so "12345com.a" gives "com.a".
  // The rest is split at "<->" into threes of package, name and icon link, with {base} standing
  // for the server's address.
  serve("12345com.a<->Road<->{base}/a.png");
  load(GetParam());
  ASSERT_TRUE(runUntil([&] { return settled(); }));

  EXPECT_EQ(paths(), (std::vector<std::string>{"POST " + path() + " getApps", "GET /a.png"}));
  EXPECT_EQ(server.requests()[0].body, "Action=getApps");
  MoreAppsPanel& p = panel();
  EXPECT_EQ(p.appPackages, std::vector<std::string>{"com.a"});
  EXPECT_EQ(p.appNames, std::vector<std::string>{"Road"});
  EXPECT_EQ(p.appIconLinks, std::vector<std::string>{server.baseUrl() + "/a.png"});
  EXPECT_EQ(p.appLinks, std::vector<std::string>{"market://details?id=com.a"});
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entryName(0), "Road");
  // The icon takes the image's size, not the 128 x 128 it was made at.
  ASSERT_EQ(p.icons.size(), 1u);
  EXPECT_EQ(entryIcon(0).texture, p.icons[0]);
  EXPECT_EQ(p.icons[0]->width(), 64);
  EXPECT_EQ(p.icons[0]->height(), 48);
  // The status is emptied and hidden; the template stays as it was.
  EXPECT_EQ(label("/Canvas/Status").text, "");
  EXPECT_FALSE(node("/Canvas/Status").activeSelf());
  EXPECT_FALSE(node("/Canvas/Template").activeSelf());
  EXPECT_EQ(node("/Canvas/Template/appname").get<TextLabel>()->text, "");
}

// Only whole threes count: five parts give 5 / 3 = 1 entry, and the trailing separator adds an
// empty fourth part that is ignored.
TEST_P(BothPanels, CataloguesWithLeftOverPartsStillGiveOnlyCompleteEntries) {
  icon("/a.png", testing::encodePng(8, 8));
  for (const char* text : {"12345com.a<->A<->{base}/a.png<->com.b<->B",  // five parts
                           "12345com.a<->A<->{base}/a.png<->"}) {        // trailing separator
    PromoServer fresh;
    fresh.setCatalogue(text);
    fresh.setIcon("/a.png", files.path("icons/a.png"));
    ASSERT_TRUE(fresh.start());
    // Each round has a server of its own, so the address must be set before the scene loads, and
    // the request count starts from zero.
    GameSettings::of(*rt).promoServerBase = fresh.baseUrl();
    load(GetParam());
    ASSERT_TRUE(runUntil([&] { return settled(); })) << text;
    EXPECT_EQ(panel().appPackages, std::vector<std::string>{"com.a"}) << text;
    EXPECT_EQ(entries().size(), 1u) << text;
    EXPECT_EQ(fresh.requests().size(), 2u) << text;  // the catalogue and one icon
  }
}

TEST_P(BothPanels, FewerThanTwoPartsIsAnErrorAndNothingMore) {
  for (const char* text : {"", "12345", "12345just one part"}) {
    PromoServer fresh;
    fresh.setCatalogue(text);
    ASSERT_TRUE(fresh.start());
    GameSettings::of(*rt).promoServerBase = fresh.baseUrl();
    // The log runs on across the rounds, so only lines added after this mark are counted.
    uint64_t before = rt->log().total();
    load(GetParam());
    ASSERT_TRUE(runUntil([&] { return settled(); })) << text;
    EXPECT_EQ(rt->log().count("Hata. Veriler çekilemedi", before), 1) << text;
    EXPECT_EQ(label("/Canvas/Status").text, "Error! Data is not received") << text;
    EXPECT_TRUE(node("/Canvas/Status").activeSelf());
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(fresh.requests().size(), 1u) << text;  // no icon, no retry
  }
}

// Two parts pass the check for too little data but do not fill a three. The loading text therefore
// stays, with no entry and no icon request.
TEST_P(BothPanels, TwoPartsAreNoErrorButNoEntry) {
  serve("12345com.a<->A");
  load(GetParam());
  ASSERT_TRUE(runUntil([&] { return settled(); }));
  EXPECT_EQ(logged("Hata. Veriler çekilemedi"), 0);
  EXPECT_EQ(label("/Canvas/Status").text, "Loading apps...");
  EXPECT_TRUE(panel().appNames.empty());
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_P(BothPanels, NoServerAtAllIsTheSameError) {
  PromoServer gone;
  // Starting the server gives it a real address, and stopping it leaves that address with nobody
  // listening, so the request fails as it would with the server down.
  ASSERT_TRUE(gone.start());
  GameSettings::of(*rt).promoServerBase = gone.baseUrl();
  gone.stop();
  load(GetParam());
  ASSERT_TRUE(runUntil([&] { return settled(); }));
  EXPECT_EQ(logged("Hata. Veriler çekilemedi"), 1);
  EXPECT_EQ(label("/Canvas/Status").text, "Error! Data is not received");
}

TEST_P(BothPanels, IconsComeOneAtATimeAndEntriesInCatalogueOrder) {
  icon("/a.png", testing::encodePng(8, 8, 10));
  icon("/b.png", testing::encodePng(8, 8, 20));
  icon("/c.png", testing::encodePng(8, 8, 30));
  serve("12345com.a<->A<->{base}/a.png<->com.b<->B<->{base}/b.png<->com.c<->C<->{base}/c.png");
  load(GetParam());
  std::vector<size_t> seen;
  // The cap of ten frames keeps a stalled panel from looping for ever; the check for three entries
  // then fails instead.
  for (int i = 0; i < 10 && !settled(); ++i) {
    frames(1);
    seen.push_back(entries().size());
    EXPECT_LE(http.inFlight(), 1u);
  }
  EXPECT_EQ(seen.back(), 3u);
  // Never two entries added in one frame.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i], seen[i - 1] + 1);
  EXPECT_EQ(paths(), (std::vector<std::string>{"POST " + path() + " getApps", "GET /a.png", "GET /b.png", "GET /c.png"}));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entryName(i), std::string(1, char('A' + i)));
    // The icons were made with the values 10, 20 and 30, so the first pixel shows that each
    // picture reached its own entry and not merely that one arrived.
    EXPECT_EQ(entryIcon(i).texture->pixels()[0], 10 * (i + 1));
  }
}

TEST_P(BothPanels, AnIconThatFailsStillGivesItsEntryAndTheNextIconFollows) {
  icon("/b.png", testing::encodePng(8, 8));
  icon("/c.png", "not a picture at all");
  // Three kinds of failure surround one good icon: a path the server does not have, data that is
  // no picture, and an empty link. The final separator matters, since it supplies the empty
  // twelfth part that completes the fourth entry.
  serve("12345com.a<->A<->{base}/missing.png<->com.b<->B<->{base}/b.png<->com.c<->C<->{base}/c.png<->com.d<->D<->");
  load(GetParam());
  ASSERT_TRUE(runUntil([&] { return settled(); }));
  ASSERT_EQ(entries().size(), 4u);
  // The icon list keeps a place for each failed icon as well, so its indices still match the
  // entries.
  EXPECT_EQ(panel().icons.size(), 4u);
  // A failed icon leaves the template's own picture in place.
  for (size_t i : {0u, 2u, 3u}) {
    EXPECT_EQ(entryIcon(i).texture, nullptr) << i;
    EXPECT_EQ(entryIcon(i).sprite.path, "../../../scenes/promo/icons/placeholder.png");
  }
  EXPECT_NE(entryIcon(1).texture, nullptr);
  EXPECT_EQ(logged("more apps: icon " + server.baseUrl() + "/c.png not shown: not a PNG or JPEG image"), 1)
      << rt->log().lines().back();
}

TEST_P(BothPanels, ContentIsAsTallAsItsGridNeedsPlusNinety) {
  for (const char* p : {"/a.png", "/b.png", "/c.png"}) icon(p, testing::encodePng(4, 4));
  serve("12345a<->A<->{base}/a.png<->b<->B<->{base}/b.png<->c<->C<->{base}/c.png");
  load(GetParam());
  auto& rect = *content().get<RectTransform>();
  auto& grid = *content().get<GridLayout>();
  // Set after loading but before any entry exists, so the height is worked out for two columns:
  // three entries need two rows.
  grid.columns = 2;  // two rows for three entries
  ASSERT_TRUE(runUntil([&] { return settled(); }));
  ASSERT_EQ(entries().size(), 3u);
  // Padding 20 + 20, two rows of 230 and one spacing of 20.
  EXPECT_FLOAT_EQ(grid.minHeight(), 520.f);
  // The grid's 520 plus 90 makes 610, while the width stays as it was.
  EXPECT_FLOAT_EQ(rect.size.y, 610.f);
  EXPECT_FLOAT_EQ(rect.size.x, 1120.f);
}

TEST_P(BothPanels, EntriesKeepTheTemplatesScaleAndSitInTheGrid) {
  icon("/a.png", testing::encodePng(4, 4));
  serve("12345a<->A<->{base}/a.png<->b<->B<->{base}/a.png");
  load(GetParam());
  // The template is changed before the entries are copied from it, so they must take the scale it
  // has at that moment.
  node("/Canvas/Template").transform().setLocalScale({0.5f, 0.5f, 1.f});
  ASSERT_TRUE(runUntil([&] { return settled(); }));
  frames(1);  // the grid lays out after the frame's late updates
  auto& grid = *content().get<GridLayout>();
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(entries()[i]->transform().localScale(), Vec3(0.5f, 0.5f, 1.f));
    EXPECT_EQ(grid.cellIndexOf(*entries()[i]), int(i));
  }
}

TEST_P(BothPanels, APressReportsTheClickThenOpensTheStorePage) {
  icon("/a.png", testing::encodePng(4, 4));
  serve("12345com.a<->A<->{base}/a.png");
  load(GetParam());
  ASSERT_TRUE(runUntil([&] { return settled(); }));
  uint64_t before = rt->log().total();
  pressEntry(0);
  // The press itself marks the panel busy and shows the status at once; the store link waits for
  // the report, which is in after one more frame.
  EXPECT_TRUE(panel().isBusy);
  EXPECT_EQ(label("/Canvas/Status2").text, "Loading...");
  EXPECT_TRUE(node("/Canvas/Status2").activeSelf());
  EXPECT_TRUE(rt->device().openedUrls().empty());  // not before the report has finished
  EXPECT_EQ(rt->log().count("tıklandı sayılıyor.", before), 1);
  EXPECT_EQ(rt->log().count("uyg linke gidiliyior", before), 1);
  frames(1);
  EXPECT_FALSE(panel().isBusy);
  EXPECT_EQ(label("/Canvas/Status2").text, "");
  EXPECT_FALSE(node("/Canvas/Status2").activeSelf());
  EXPECT_EQ(rt->device().openedUrls(), std::vector<std::string>{"market://details?id=com.a"});
  EXPECT_EQ(server.clicks("com.a"), 1);
  EXPECT_EQ(server.requests().back().body, "Action=clickApp&package=com.a");
  EXPECT_EQ(server.requests().back().path, path());
}

TEST_P(BothPanels, TwoQuickPressesOpenOneStorePage) {
  icon("/a.png", testing::encodePng(4, 4));
  serve("12345com.a<->A<->{base}/a.png<->com.b<->B<->{base}/a.png");
  load(GetParam());
  ASSERT_TRUE(runUntil([&] { return settled(); }));
  pressEntry(0);
  // The panel is still busy with the first press, so this one and the next are dropped, not
  // queued: no second page, click or log line follows.
  pressEntry(1);
  pressEntry(0);
  frames(3);
  EXPECT_EQ(rt->device().openedUrls(), std::vector<std::string>{"market://details?id=com.a"});
  EXPECT_EQ(server.clicksByPackage(), (std::map<std::string, int>{{"com.a", 1}}));
  EXPECT_EQ(logged("uyg linke gidiliyior"), 1);
  // Once the report is in, the next press counts again.
  pressEntry(1);
  frames(1);
  EXPECT_EQ(rt->device().openedUrls().back(), "market://details?id=com.b");
  EXPECT_EQ(server.clicks("com.b"), 1);
}

TEST_P(BothPanels, APackageIdFromTheServerCannotChangeTheStoreLink) {
  icon("/a.png", testing::encodePng(4, 4));
  // The characters with a meaning in a link, the space and the line break are percent-encoded, so
  // the whole text remains the value of the one id parameter. Without that, "&id=" would begin a
  // second parameter and "#" would cut the link short.
  serve("12345com.a&id=evil#x y\n--help<->A<->{base}/a.png");
  load(GetParam());
  ASSERT_TRUE(runUntil([&] { return settled(); }));
  pressEntry(0);
  frames(1);
  EXPECT_EQ(rt->device().openedUrls(),
            std::vector<std::string>{"market://details?id=com.a%26id%3Devil%23x%20y%0A--help"});
  // The click report still names the package exactly as it was sent.
  EXPECT_EQ(server.clicks("com.a&id=evil#x y\n--help"), 1);
}

TEST_P(BothPanels, CloseLoadsTheMainMenu) {
  // Five characters alone hold no entry, which shows that closing does not depend on a filled
  // catalogue.
  serve("12345");
  load(GetParam());
  frames(1);
  node("/Canvas/Close").get<Button>()->press();
  // The press only asks for the scene, and the change is made here, outside the button's own call.
  rt->scenes().runDeferredLoads();
  EXPECT_EQ(rt->scenes().activeSceneName(), "MainMenu");
}

TEST_P(BothPanels, CatalogueTextThatIsNotUtf8ShowsReplacementCharacters) {
  icon("/a.png", testing::encodePng(4, 4));
  // The literal is split before "com" because a hex escape would otherwise swallow the "c" as
  // another digit. The five bad bytes fill the dropped prefix. The lone C3 and the unfinished pair
  // E2 82 each become one replacement character, EF BF BD in UTF-8.
  serve("\xFF\xFE\x80\x81\x82" "com.\xC3<->N\xE2\x82me<->{base}/a.png");
  load(GetParam());
  ASSERT_TRUE(runUntil([&] { return settled(); }));
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entryName(0), "N\xEF\xBF\xBDme");
  EXPECT_EQ(panel().appLinks[0], "market://details?id=com.%EF%BF%BD");
}

using AppSystemTest = PanelFixture;

TEST_F(AppSystemTest, ShortensNamesToNineCharacters) {
  icon("/a.png", testing::encodePng(4, 4));
  serve("12345a<->ABCDEFGHI<->{base}/a.png<->b<->ABCDEFGHIJ<->{base}/a.png<->c<->ABCDEFGH IJ<->{base}/a.png<->"
          "d<->Kamyon Yolu<->{base}/a.png");
  load("AppSystem");
  ASSERT_TRUE(runUntil([&] { return settled(); }));
  std::vector<std::string> shown;
  for (size_t i = 0; i < 4; ++i) shown.push_back(entryName(i));
  // Nine characters stay whole and a tenth brings the cut and the full stop. "ABCDEFGH IJ" is cut
  // just after its space, which is removed before the stop is added.
  EXPECT_EQ(shown, (std::vector<std::string>{"ABCDEFGHI", "ABCDEFGHI.", "ABCDEFGH.", "Kamyon Yo."}));
  // The lists keep the names as sent.
  EXPECT_EQ(panel().appNames[1], "ABCDEFGHIJ");
}

TEST_F(AppSystemTest, PaysNothingForClicks) {
  icon("/a.png", testing::encodePng(4, 4));
  serve("12345com.a<->A<->{base}/a.png");
  rt->store().setInt("totalMoney", 50);
  load("AppSystem");
  ASSERT_TRUE(runUntil([&] { return settled(); }));
  pressEntry(0);
  frames(1);
  EXPECT_EQ(rt->store().getInt("totalMoney"), 50);
  // Besides the unchanged balance, the key itself must be absent, so not even a zero may be stored
  // under it.
  EXPECT_FALSE(rt->store().hasKey("moneyForDownload"));
}

}  // namespace
}  // namespace truck
