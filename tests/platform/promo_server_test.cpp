// The loopback promotion server, driven by the game's own HTTP client.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/http_client.h"
#include "platform/promo_server.h"
#include "platform/runtime.h"

namespace truck {
namespace {

// Drives a loopback promotion server with the game's own HttpClient and checks the answers and the
// server's records of them. The constructor takes the client from the runtime, sets the catalogue
// and starts the server; answer() then steps one frame and expects the request to be done. That
// single frame relies on finishWithinPoll being set before a request is sent. The tests compare
// status and text on the client side with catalogueRequests(), clicks() and requests() on the
// server side.
struct PromoServerFixture : ::testing::Test {
  Runtime rt;
  PromoServer server;
  HttpClient* client = nullptr;
  PromoServerFixture() {
    client = &HttpClient::of(rt);
    client->settings().finishWithinPoll = true;
    server.setCatalogue("12345com.a<->App A<->{base}/a.png<->");
    EXPECT_TRUE(server.start()) << server.error();
  }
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
    // The {base} mark from setCatalogue() comes back replaced by the server's own address.
    EXPECT_EQ(r->text(), "12345com.a<->App A<->" + server.baseUrl() + "/a.png<->");
    // Requests are counted per path, so the second pass still finds 1, not 2.
    EXPECT_EQ(server.catalogueRequests(path), 1);
  }
}

TEST_F(PromoServerFixture, CountsClickReportsByPackage) {
  for (const char* pkg : {"com.a", "com.b", "com.a"})
    answer(client->postForm(server.baseUrl() + PromoServer::kPopupPath, {{"Action", "clickApp"}, {"package", pkg}}));
  // Clicks are summed over both paths: two reports for com.a on the popup path and this one on the
  // panel path give 3.
  answer(client->postForm(server.baseUrl() + PromoServer::kPanelPath, {{"Action", "clickApp"}, {"package", "com.a"}}));
  EXPECT_EQ(server.clicks("com.a"), 3);
  EXPECT_EQ(server.clicks("com.b"), 1);
  EXPECT_EQ(server.clicks("com.c"), 0);
  auto reqs = server.requests();
  // Asserted, because the lines below index up to reqs[3].
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[0].body, "Action=clickApp&package=com.a");
  EXPECT_EQ(reqs[3].path, PromoServer::kPanelPath);
}

TEST_F(PromoServerFixture, RefusesFormsItDoesNotKnow) {
  // A known action that lacks its package gets the same 400 as an unknown action.
  auto noPackage = answer(client->postForm(server.baseUrl() + PromoServer::kPanelPath, {{"Action", "clickApp"}}));
  EXPECT_EQ(noPackage->status(), 400);
  auto unknown = answer(client->postForm(server.baseUrl() + PromoServer::kPanelPath, {{"Action", "dropTables"}}));
  EXPECT_EQ(unknown->status(), 400);
  EXPECT_TRUE(server.clicksByPackage().empty());
}

TEST_F(PromoServerFixture, ServesIconFilesAndNothingElse) {
  auto file = std::filesystem::temp_directory_path() / ("promo_icon_" + std::to_string(server.port()) + ".png");
  {
    // The inner block closes the stream, so the bytes are on disk before the server is asked for
    // them.
    std::ofstream out(file, std::ios::binary);
    out << std::string("\x89PNG\r\n\x1a\n-rest", 13);
  }
  server.setIcon("/a.png", file);
  // A registered path whose file is missing and a path that was never registered both answer 404.
  server.setIcon("/gone.png", file.string() + ".missing");
  auto icon = answer(client->get(server.baseUrl() + "/a.png"));
  EXPECT_EQ(icon->status(), 200);
  EXPECT_EQ(icon->text(), std::string("\x89PNG\r\n\x1a\n-rest", 13));
  EXPECT_EQ(answer(client->get(server.baseUrl() + "/gone.png"))->status(), 404);
  EXPECT_EQ(answer(client->get(server.baseUrl() + "/etc/passwd"))->status(), 404);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace truck
