/*
 * Decides which address ends up in the settings' promoServerBase: the caller's base as given, or
 * that of a server started here and handed to the runtime as a service.
 */
#include "game/promo_setup.h"

#include "game/game_files.h"
#include "platform/services/game_settings.h"

namespace truck {

std::filesystem::path builtInCatalogueFile() {
  return scenesDir() / "promo/server/catalogue.json";
}

std::optional<std::string> promoServerAddress(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  auto startsWith = [&](std::string_view p) { return text.size() > p.size() && text.compare(0, p.size(), p) == 0; };
  if (!startsWith("http://") && !startsWith("https://")) return std::nullopt;
  // Rejects spaces and control characters. Reading bytes as unsigned keeps those above 0x7F from
  // turning negative and failing the first test.
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7F) return std::nullopt;
  return text;
}

bool usePromoServer(Runtime& rt, const std::string& base, std::string* error) {
  if (!base.empty()) {
    GameSettings::of(rt).promoServerBase = base;
    return true;
  }
  auto built = std::make_unique<BuiltInPromoServer>();
  PromoServer& s = built->server;
  if (!s.loadCatalogueFile(builtInCatalogueFile()) || !s.start()) {
    rt.log().line("more apps: the built-in promotion server did not start: " + s.error());
    if (error) *error = s.error();
    return false;
  }
  // The address is read only after start has succeeded, and before built is moved away. On the
  // failure path above, built is destroyed on return.
  GameSettings::of(rt).promoServerBase = s.baseUrl();
  rt.setService(std::move(built));
  return true;
}

}  // namespace truck
