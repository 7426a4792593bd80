// The loopback promotion server, driven by the game's own HTTP client.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/services/http_client.h"
#include "platform/services/promo_server.h"
#include "platform/scene/runtime.h"
#include "platform/temp_files.h"

namespace truck {
namespace {

// Client and server run in one process. finishWithinPoll makes a poll wait for its transfer, so a
// single frame completes a request and the tests need no waiting loop.
struct PromoServerFixture : ::testing::Test {
  Runtime rt;
  PromoServer server;
  HttpClient* client = nullptr;
  PromoServerFixture() {
    client = &HttpClient::of(rt);
    client->settings().finishWithinPoll = true;
    // {base} is a mark, not part of the data: the served text has the server's own address in its
    // place, with the port it listens on.
    server.setCatalogue("12345com.a<->App A<->{base}/a.png<->");
    EXPECT_TRUE(server.start()) << server.error();
  }
  // Takes a request that has already been started, runs the one frame that completes it and hands
  // it back, so calls can be chained.
  std::shared_ptr<HttpRequest> answer(std::shared_ptr<HttpRequest> r) {
    rt.frame(0.02f);
    EXPECT_TRUE(r->done());
    return r;
  }
};

TEST_F(PromoServerFixture, AnswersTheCatalogueOnBothPathsWithItsAddress) {
  EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()));
  for (const char* path : {PromoServer::kPanelPath, PromoServer::kPopupPath}) {
    auto r = answer(client->postForm(server.baseUrl() + path, {{"Action", "getApps"}}));
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(r->text(), "12345com.a<->App A<->" + server.baseUrl() + "/a.png<->");
    // Counted per path: the second round still expects 1, although the other path has been asked
    // before.
    EXPECT_EQ(server.catalogueRequests(path), 1);
  }
}

// Clicks add up over both paths: com.a is reported twice on the popup path and once on the panel
// path, which makes 3. A package never reported reads as 0.
TEST_F(PromoServerFixture, CountsClickReportsByPackage) {
  for (const char* pkg : {"com.a", "com.b", "com.a"})
    answer(client->postForm(server.baseUrl() + PromoServer::kPopupPath, {{"Action", "clickApp"}, {"package", pkg}}));
  answer(client->postForm(server.baseUrl() + PromoServer::kPanelPath, {{"Action", "clickApp"}, {"package", "com.a"}}));
  EXPECT_EQ(server.clicks("com.a"), 3);
  EXPECT_EQ(server.clicks("com.b"), 1);
  EXPECT_EQ(server.clicks("com.c"), 0);
  // The log keeps order of arrival: three popup reports at 0 to 2, then the panel report at 3.
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[0].body, "Action=clickApp&package=com.a");
  EXPECT_EQ(reqs[3].path, PromoServer::kPanelPath);
}

TEST_F(PromoServerFixture, RefusesFormsItDoesNotKnow) {
  auto noPackage = answer(client->postForm(server.baseUrl() + PromoServer::kPanelPath, {{"Action", "clickApp"}}));
  EXPECT_EQ(noPackage->status(), 400);
  auto unknown = answer(client->postForm(server.baseUrl() + PromoServer::kPanelPath, {{"Action", "dropTables"}}));
  EXPECT_EQ(unknown->status(), 400);
  // A refused report must leave no trace in the counts.
  EXPECT_TRUE(server.clicksByPackage().empty());
}

TEST_F(PromoServerFixture, ServesIconFilesAndNothingElse) {
  // The port in the name keeps test runs at the same time apart, since two running servers cannot
  // hold the same one.
  auto file = std::filesystem::temp_directory_path() / ("promo_icon_" + std::to_string(server.port()) + ".png");
  {
    std::ofstream out(file, std::ios::binary);
    // Eight signature bytes and the five of "-rest" make 13. Binary mode matters because the data
    // holds both \r\n and a lone \n.
    out << std::string("\x89PNG\r\n\x1a\n-rest", 13);
  }
  server.setIcon("/a.png", file);
  // Registering a path whose file is absent is accepted; the lack shows as a 404 when the icon is
  // asked for.
  server.setIcon("/gone.png", file.string() + ".missing");
  auto icon = answer(client->get(server.baseUrl() + "/a.png"));
  EXPECT_EQ(icon->status(), 200);
  EXPECT_EQ(icon->text(), std::string("\x89PNG\r\n\x1a\n-rest", 13));
  EXPECT_EQ(answer(client->get(server.baseUrl() + "/gone.png"))->status(), 404);
  // Paths are looked up among the registered icons and not on the disk, so a file that exists on
  // the machine gets a 404 as well.
  EXPECT_EQ(answer(client->get(server.baseUrl() + "/etc/passwd"))->status(), 404);
  std::filesystem::remove(file);
}

TEST_F(PromoServerFixture, LoadsACatalogueFileWithIconsBesideIt) {
  testing::TempFiles files;
  files.write("icons/a.png", "bytes of a");
  // In "icons" the key is the path on the server and the value a file, looked up relative to the
  // folder of the catalogue. Loading replaces the catalogue the fixture set, even with the server
  // already running.
  auto file = files.write("cat.json", R"({"catalogue": "12345com.z<->Z<->{base}/i/a.png", "icons": {"/i/a.png": "icons/a.png"}})");
  ASSERT_TRUE(server.loadCatalogueFile(file)) << server.error();
  auto cat = answer(client->postForm(server.baseUrl() + PromoServer::kPanelPath, {{"Action", "getApps"}}));
  EXPECT_EQ(cat->text(), "12345com.z<->Z<->" + server.baseUrl() + "/i/a.png");
  EXPECT_EQ(answer(client->get(server.baseUrl() + "/i/a.png"))->text(), "bytes of a");
}

TEST(PromoServerFile, RefusesBrokenCatalogueFilesNamingTheFault) {
  testing::TempFiles files;
  struct Case {
    const char* text;
    const char* error;
  };
  // Each case pairs a file's text with a part of the message it must cause. The icon cases cover
  // the key, the type of the value and the existence of the file in turn.
  for (const Case& c : {
           Case{"{not json", "malformed JSON"},
           Case{R"({"catalogue": "a", "catalogue": "b"})", "the key \"catalogue\" appears twice"},
           Case{R"({"icons": {}})", "needs {\"catalogue\""},
           Case{R"({"catalogue": 5})", "needs {\"catalogue\""},
           Case{R"({"catalogue": "", "extra": 1})", "unknown key \"extra\""},
           Case{R"({"catalogue": "", "icons": []})", "\"icons\" takes an object"},
           Case{R"({"catalogue": "", "icons": {"a.png": "a.png"}})", "must begin with /"},
           Case{R"({"catalogue": "", "icons": {"/a.png": 1}})", "takes a file name"},
           Case{R"({"catalogue": "", "icons": {"/a.png": "missing.png"}})", "no such file"},
       }) {
    // A fresh server per case, so the message can't be left over from the one before.
    PromoServer server;
    auto file = files.write("cat.json", c.text);
    EXPECT_FALSE(server.loadCatalogueFile(file)) << c.text;
    EXPECT_NE(server.error().find(c.error), std::string::npos) << server.error();
    EXPECT_NE(server.error().find(file.string()), std::string::npos) << server.error();
  }
  PromoServer server;
  EXPECT_FALSE(server.loadCatalogueFile(files.path("none.json")));
  EXPECT_NE(server.error().find("no such file"), std::string::npos) << server.error();
  // /dev/zero exists but never ends, so it has to be refused for its kind before anything tries to
  // read it whole.
  EXPECT_FALSE(server.loadCatalogueFile("/dev/zero"));
  EXPECT_EQ(server.error(), "catalogue file /dev/zero: is not a regular file (a device, FIFO or socket)");
}

TEST(PromoServerFile, TheGamesDefaultCatalogueLoads) {
  PromoServer server;
  // Loads the catalogue from the source tree, so an edit that breaks it, or an icon it names that
  // is not there, fails here.
  EXPECT_TRUE(server.loadCatalogueFile(std::filesystem::path(TRUCK_SOURCE_DIR) / "scenes/promo/server/catalogue.json"))
      << server.error();
}

TEST(PromoServerPort, APortInUseOrOutOfRangeIsRefused) {
  PromoServer first;
  ASSERT_TRUE(first.start()) << first.error();
  PromoServer second;
  // The first server still holds the port, so listening on it again must fail and say which
  // address was meant.
  EXPECT_FALSE(second.start("127.0.0.1", first.port()));
  EXPECT_EQ(second.error(), "the promotion server could not listen on 127.0.0.1:" + std::to_string(first.port()));
  // Above 65535, the largest port. Cut down to 16 bits it would become 4464, so the range has to
  // be checked before the number is used.
  EXPECT_FALSE(second.start("127.0.0.1", 70000));
  EXPECT_FALSE(second.running());
}

}  // namespace
}  // namespace truck
