// The game's promotion server setting: an address given, or the built-in
// server with its own catalogue and icons.
#include "game/promo_setup.h"

#include <gtest/gtest.h>

#include "platform/services/game_settings.h"
#include "platform/services/http_client.h"
#include "platform/media/texture.h"

namespace truck {
namespace {

// Checks how the promotion server's address reaches GameSettings: promoServerAddress vets and
// trims the text, and usePromoServer stores a given address or, for an empty one, sets up the
// built-in server and stores its address. The last test fetches the catalogue and an icon from
// that server over HTTP.
TEST(PromoSetup, AcceptsOnlyWebAddressesWithoutTheTrailingSlash) {
  struct Case {
    const char* given;
    std::optional<std::string> taken;
  };
  // All slashes at the end go, two as well as one. A missing host, another scheme, no scheme or
  // white space gives nullopt.
  for (const Case& c : {Case{"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
                        Case{"https://promo.example.org/", "https://promo.example.org"},
                        Case{"http://h//", "http://h"}, Case{"http://", std::nullopt}, Case{"", std::nullopt},
                        Case{"ftp://h", std::nullopt}, Case{"file:///etc", std::nullopt},
                        Case{"127.0.0.1:8080", std::nullopt}, Case{"http://h x", std::nullopt},
                        Case{"http://h\n", std::nullopt}}) {
    EXPECT_EQ(promoServerAddress(c.given), c.taken) << c.given;
  }
}

TEST(PromoSetup, AGivenAddressIsUsedAsItIs) {
  Runtime rt;
  ASSERT_TRUE(usePromoServer(rt, "http://127.0.0.1:9"));
  EXPECT_EQ(GameSettings::of(rt).promoServerBase, "http://127.0.0.1:9");
  // With an address given, no built-in server is set up beside it.
  EXPECT_EQ(rt.service<BuiltInPromoServer>(), nullptr);
}

TEST(PromoSetup, WithoutAnAddressTheBuiltInServerAnswersOnLoopback) {
  Runtime rt;
  std::string error;
  ASSERT_TRUE(usePromoServer(rt, "", &error)) << error;
  auto* built = rt.service<BuiltInPromoServer>();
  ASSERT_NE(built, nullptr);
  const std::string& base = GameSettings::of(rt).promoServerBase;
  EXPECT_EQ(base, built->server.baseUrl());
  // Searching backwards from position 0 can match at the start only; the port after the prefix is
  // left open.
  EXPECT_EQ(base.rfind("http://127.0.0.1:", 0), 0u);

  HttpClient& http = HttpClient::of(rt);
  // Set before the requests, so that a single frame is enough to finish each.
  http.settings().finishWithinPoll = true;
  auto cat = http.postForm(base + "/truck/popup/zarvik.php", {{"Action", "getApps"}});
  rt.frame(0.02f);
  ASSERT_TRUE(cat->done());
  // Icon addresses point back at the server itself.
  EXPECT_NE(cat->text().find(base + "/icons/city_cargo.png"), std::string::npos);
  EXPECT_EQ(cat->text().find("{base}"), std::string::npos);
  auto icon = http.get(base + "/icons/city_cargo.png");
  rt.frame(0.02f);
  EXPECT_EQ(icon->status(), 200);
  // Decoding shows that the bytes are a real picture and not just a reply with status 200.
  Texture t;
  EXPECT_TRUE(t.loadImage(icon->bytes())) << t.error();
}

}  // namespace
}  // namespace truck
