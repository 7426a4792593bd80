// The settings of the game itself that vary between builds and runs: the
// promotion server's base address (scheme and host, no trailing slash).
#pragma once
#include <string>

#include "platform/scene/runtime.h"

namespace truck {

class GameSettings : public Service {
 public:
  std::string promoServerBase = "http://127.0.0.1:8080";

  // The runtime's settings, made with the defaults on first use.
  static GameSettings& of(Runtime& rt) {
    if (auto* s = rt.service<GameSettings>()) return *s;
    return rt.setService(std::make_unique<GameSettings>());
  }
};

}  // namespace truck
