// promo_server: answers the more-apps panels' catalogue and click reports
// and serves their icons from a catalogue file, until SIGINT or SIGTERM;
// then prints the clicks it counted, by package.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "platform/services/promo_server.h"

namespace {

// Package ids come from the network: control bytes are shown, not sent to the terminal.
std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"promo_server: a promotion server for the more-apps panel"};
  std::string address = "127.0.0.1";
  int port = 8080;
  std::string catalogue = (std::filesystem::path(TRUCK_SOURCE_DIR) / "scenes/promo/server/catalogue.json").string();
  app.add_option("--address", address, "Address to listen on")->capture_default_str();
  app.add_option("--port", port, "Port to listen on (0: any free port)")->capture_default_str()->check(CLI::Range(0, 65535));
  app.add_option("--catalogue", catalogue,
                 "Catalogue file: {\"catalogue\": TEXT, \"icons\": {\"/a.png\": \"a.png\"}}, icon files beside it; "
                 "{base} in TEXT stands for the server's address")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  // Blocked before the server's thread starts, so only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  truck::PromoServer server;
  if (!server.loadCatalogueFile(catalogue) || !server.start(address, port)) {
    std::fprintf(stderr, "promo_server: %s\n", server.error().c_str());
    return 1;
  }
  std::printf("promo_server: serving %s at %s (%s, %s); Ctrl-C stops\n", catalogue.c_str(), server.baseUrl().c_str(),
              truck::PromoServer::kPanelPath, truck::PromoServer::kPopupPath);
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.stop();

  auto clicks = server.clicksByPackage();
  int total = 0;
  for (auto& [package, n] : clicks) total += n;
  std::printf("promo_server: stopped; %d click%s counted\n", total, total == 1 ? "" : "s");
  for (auto& [package, n] : clicks) std::printf("  %s: %d\n", printable(package).c_str(), n);
  return 0;
}
