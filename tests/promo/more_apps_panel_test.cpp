// The more-apps panel against servers that misbehave: answers that never
// come, never end, run past the size cap, redirect off the web, or icons
// that are no pictures or far too big. Each request ends as a failure
// within its time-out, the panel keeps running frames and taking presses,
// and its busy state clears.
#include "promo/more_apps_panel.h"

#include <condition_variable>
#include <mutex>

#include "panel_fixture.h"
#include "platform/loopback_server.h"
#include "platform/services/http_client.h"
#include "promo/catalogue.h"

namespace truck {
namespace {

using namespace std::chrono_literals;

uint32_t crc32(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A small PNG whose header claims 100000 x 100000 pixels.
std::string enormousPng() {
  std::string png = testing::encodePng(1, 1);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + size_t(i)] = char(v >> (24 - 8 * i));
  };
  put32(16, 100000);  // IHDR width and height follow the signature and chunk head
  put32(20, 100000);
  put32(29, crc32(png.substr(12, 17)));
  return png;
}

class HostileServer : public testing::PanelFixture {
 protected:
  HostileServer() {
    http.settings().finishWithinPoll = false;
    http.settings().connectTimeoutMs = 300;
    http.settings().totalTimeoutMs = 300;
    http.settings().maxResponseBytes = 64 * 1024;
    auto& s = srv.server;
    // Under /HOW/ the click report answers as HOW says; under /all_HOW/
    // the catalogue as well; under /ok/ both are fine.
    s.Post(R"(/(all_)?(\w+)/truck/popup/zarvik\.php)", [this](const httplib::Request& req, httplib::Response& res) {
      std::string how = req.matches[2];
      bool all = req.matches[1].length() > 0;
      if (how == "ok" || (req.get_param_value("Action") == "getApps" && !all)) {
        res.set_content(catalogue, "text/plain");
        return;
      }
      misbehave(how, res);
    });
    s.Get(R"(/icon/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::string how = req.matches[1];
      if (how == "good") res.set_content(testing::encodePng(16, 16), "image/png");
      else if (how == "html") res.set_content("<html>not found</html>", "text/html");
      else if (how == "huge") res.set_content(enormousPng(), "image/png");
      else misbehave(how, res);
    });
    EXPECT_TRUE(srv.start());
  }
  ~HostileServer() override {
    std::lock_guard lock(m);
    release = true;
    cv.notify_all();
  }

  void misbehave(const std::string& how, httplib::Response& res) {
    if (how == "hang") {
      std::unique_lock lock(m);
      cv.wait_for(lock, 10s, [this] { return release; });
      res.set_content("too late", "text/plain");
    } else if (how == "forever") {  // a byte now and then, never the end
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        std::unique_lock lock(m);
        if (cv.wait_for(lock, 20ms, [this] { return release; })) {
          sink.done();
          return true;
        }
        return sink.write("x", 1);
      });
    } else if (how == "flood") {  // as fast as it goes, never the end
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        std::string chunk(4096, 'y');
        return !release && sink.write(chunk.data(), chunk.size());
      });
    } else if (how == "error") {  // an error page that reads as a catalogue
      res.status = 500;
      res.set_content(catalogue, "text/plain");
    } else if (how == "big") {
      res.set_content("12345" + std::string(100 * 1024, 'z') + "<->b<->c", "text/plain");
    } else if (how == "tofile") {
      res.set_redirect("file:///etc/passwd");
    } else if (how == "toftp") {
      res.set_redirect("ftp://127.0.0.1/catalogue.txt");
    } else if (how == "todict") {
      res.set_redirect("dict://127.0.0.1:" + std::to_string(srv.port()) + "/d:x");
    } else {
      res.status = 500;
    }
  }
  // A line since the start that begins with start and holds part.
  bool loggedLine(const std::string& start, const std::string& part) {
    for (auto& l : rt->log().lines())
      if (l.rfind(start, 0) == 0 && l.find(part) != std::string::npos) return true;
    ADD_FAILURE() << "no log line " << start << "..." << part;
    return false;
  }
  void useBase(const std::string& how) { GameSettings::of(*rt).promoServerBase = srv.url("/" + how); }
  // Frames run until the panel is done; how many it took.
  int framesUntilSettled() {
    int n = 0;
    EXPECT_TRUE(runUntil([&] { return ++n, settled(); }, 100000));
    return n;
  }

  testing::LoopbackServer srv;
  std::string catalogue;
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
};

TEST_F(HostileServer, ACatalogueThatFailsInAnyWayEndsAsTheCatalogueError) {
  struct Case {
    const char* how;
    const char* reason;  // in the log line that says why
  };
  for (const Case& c : {Case{"hang", "timed out"}, Case{"forever", "timed out"}, Case{"flood", "larger than 65536 bytes"},
                        Case{"big", "larger than 65536 bytes"}, Case{"tofile", "failed"}, Case{"toftp", "failed"},
                        Case{"todict", "failed"}, Case{"error", "answered with status 500"}}) {
    catalogue = "12345com.a<->A<->/a.png";
    useBase(std::string("all_") + c.how);
    uint64_t from = rt->log().total();
    load();
    // Frames go on while the request waits: the panel is never stuck in one.
    int n = framesUntilSettled();
    if (std::string(c.how) == "hang" || std::string(c.how) == "forever") {
      EXPECT_GT(n, 2) << c.how;
    }
    EXPECT_EQ(rt->log().count("Hata. Veriler çekilemedi", from), 1) << c.how;
    EXPECT_EQ(label("/Canvas/Status").text, "Error! Data is not received") << c.how;
    bool explained = false;
    for (auto it = rt->log().lines().end() - int(rt->log().total() - from); it != rt->log().lines().end(); ++it)
      explained = explained || (it->rfind("more apps: ", 0) == 0 && it->find(c.reason) != std::string::npos);
    EXPECT_TRUE(explained) << c.how << ": " << rt->log().lines().back();
    EXPECT_TRUE(entries().empty()) << c.how;
    EXPECT_EQ(http.inFlight(), 0u) << c.how;
  }
}

TEST_F(HostileServer, ThePanelClosesWhileItsCatalogueHangs) {
  useBase("all_hang");
  load();
  frames(3);
  node("/Canvas/Close").get<Button>()->press();
  rt->scenes().runDeferredLoads();
  EXPECT_EQ(rt->scenes().activeSceneName(), "MainMenu");
  // The abandoned request still ends, and nothing is left to act on it.
  EXPECT_TRUE(runUntil([&] { return http.inFlight() == 0; }, 100000));
  EXPECT_EQ(logged("Hata. Veriler çekilemedi"), 0);
}

TEST_F(HostileServer, IconsThatFailInAnyWayStillGiveTheirEntriesInOrder) {
  std::string base = srv.url("");
  const std::vector<std::string> icons = {
      base + "/icon/good",   base + "/icon/hang",   base + "/icon/forever", base + "/icon/flood",
      base + "/icon/html",   base + "/icon/huge",   base + "/icon/tofile",  base + "/icon/500",
      "file:///etc/passwd",  "ftp://127.0.0.1/a.png", "",                   base + "/icon/good"};
  catalogue = "12345";
  for (size_t i = 0; i < icons.size(); ++i) catalogue += "p" + std::to_string(i) + "<->App " + std::to_string(i) + "<->" + icons[i] + "<->";
  useBase("ok");
  load();
  framesUntilSettled();
  ASSERT_EQ(entries().size(), icons.size());
  EXPECT_EQ(panel().icons.size(), icons.size());
  for (size_t i = 0; i < icons.size(); ++i) {
    EXPECT_EQ(entryName(i), "App " + std::to_string(i));
    bool shown = i == 0 || i + 1 == icons.size();
    EXPECT_EQ(entryIcon(i).texture != nullptr, shown) << icons[i];
  }
  // The enormous one is refused by its header, before any pixel is made.
  EXPECT_TRUE(loggedLine("more apps: icon " + base + "/icon/huge not shown: PNG", "larger than allowed"));
  EXPECT_TRUE(loggedLine("more apps: icon " + base + "/icon/html not shown: not a PNG or JPEG image", ""));
  EXPECT_TRUE(loggedLine("more apps: answer from " + base + "/icon/flood", "larger than 65536 bytes"));
  EXPECT_TRUE(loggedLine("more apps: address scheme \"file\" is not fetched", ""));
  EXPECT_FALSE(node("/Canvas/Status").activeSelf());
  EXPECT_FALSE(panel().isBusy);
}

// 100,000 entries (6 MB, within the game's answer cap) through the panel:
// the first 256 are shown, the rest dropped with one line.
TEST_F(HostileServer, AHugeCatalogueShowsItsFirstEntriesAndSaysOnceHowManyWentUnshown) {
  http.settings().maxResponseBytes = HttpClient::Settings{}.maxResponseBytes;
  catalogue = "12345";
  for (int i = 0; i < 100000; ++i) catalogue += "com.app" + std::to_string(i) + "<->App " + std::to_string(i) + "<-><->";
  ASSERT_LT(catalogue.size(), http.settings().maxResponseBytes);
  useBase("ok");
  uint64_t from = rt->log().total();
  load();
  framesUntilSettled();
  ASSERT_EQ(entries().size(), kMaxCatalogueEntries);
  EXPECT_EQ(entryName(kMaxCatalogueEntries - 1), "App 255");
  EXPECT_EQ(rt->log().count("more apps: 99744 catalogue entries dropped (at most 256 apps, 2048 characters a part)", from), 1);
  EXPECT_FALSE(panel().isBusy);
}

TEST_F(HostileServer, EntriesTakePressesWhileALaterIconHangs) {
  std::string base = srv.url("");
  catalogue = "12345com.a<->A<->" + base + "/icon/good<->com.b<->B<->" + base + "/icon/hang";
  useBase("ok");
  load();
  ASSERT_TRUE(runUntil([&] { return entries().size() == 1; }, 100000));
  pressEntry(0);
  ASSERT_TRUE(runUntil([&] { return !panel().isBusy; }, 100000));
  EXPECT_EQ(rt->device().openedUrls(), std::vector<std::string>{"market://details?id=com.a"});
  EXPECT_EQ(entries().size(), 1u);  // the hanging icon is still under way
  framesUntilSettled();
  EXPECT_EQ(entries().size(), 2u);
}

TEST_F(HostileServer, AClickReportThatFailsInAnyWayStillClearsBusyOpensTheStoreAndPays) {
  std::string base = srv.url("");
  catalogue = "12345com.a<->A<->" + base + "/icon/good<->com.b<->B<->" + base + "/icon/good";
  int money = 0;
  for (const char* how : {"hang", "forever", "flood", "tofile", "todict"}) {
    useBase(how);
    rt->store().setInt("moneyForDownload", 0);
    load();
    framesUntilSettled();
    ASSERT_EQ(entries().size(), 2u) << how;
    size_t opened = rt->device().openedUrls().size();
    pressEntry(0);
    int waited = 0;
    while (panel().isBusy && waited < 100000) {
      EXPECT_TRUE(node("/Canvas/Status2").activeSelf()) << how;
      pressEntry(1);  // ignored while the report is under way
      frames(1);
      std::this_thread::sleep_for(5ms);
      ++waited;
    }
    EXPECT_FALSE(panel().isBusy) << how;
    EXPECT_FALSE(node("/Canvas/Status2").activeSelf()) << how;
    ASSERT_EQ(rt->device().openedUrls().size(), opened + 1) << how;
    EXPECT_EQ(rt->device().openedUrls().back(), "market://details?id=com.a") << how;
    money += 1000;
    EXPECT_EQ(rt->store().getInt("totalMoney"), money) << how;
  }
}

}  // namespace
}  // namespace truck
