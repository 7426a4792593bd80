// Where the more-apps panel finds its promotion server: the address the
// game was given, or else a promotion server started in this process on a
// free loopback port with the game's small built-in catalogue, so the panel
// works with nothing else running.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/services/promo_server.h"
#include "platform/scene/runtime.h"

namespace truck {

// The built-in server, living as long as the runtime it serves.
class BuiltInPromoServer : public Service {
 public:
  PromoServer server;
};

// The catalogue and icons the built-in server answers with.
std::filesystem::path builtInCatalogueFile();

// A server address as the game takes it: http or https, no trailing "/";
// nothing when the text is no such address.
std::optional<std::string> promoServerAddress(std::string text);

// Makes base the runtime's promotion server; an empty base starts the
// built-in one. False (with error) when the built-in one cannot start: the
// panel then reports its catalogue error as for any unreachable server.
bool usePromoServer(Runtime& rt, const std::string& base, std::string* error = nullptr);

}  // namespace truck
