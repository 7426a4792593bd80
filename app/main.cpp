// truckgame: the game's one program.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "game/autopilot.h"
#include "game/component_listing.h"
#include "game/demo.h"
#include "game/promo_setup.h"
#include "game/registry.h"
#include "platform/scenario.h"

namespace {

constexpr const char* kPromoServerVariable = "TRUCKGAME_PROMO_SERVER";

// Runs one scenario file with every game type; 0 only when all held. A
// scenario's own "promoServer" replaces the game's.
int runScenarioCommand(const std::string& file, bool echoLog, const std::string& promoServer) {
  truck::ScenarioOptions o;
  o.makeRuntime = [promoServer](truck::Runtime::Options ro) {
    auto rt = truck::makeGameRuntime(std::move(ro));
    truck::usePromoServer(*rt, promoServer);
    return rt;
  };
  o.echoLog = echoLog;
  truck::ScenarioResult r = truck::runScenarioFile(file, o);
  if (r.passed) {
    std::printf("scenario passed: %s (%d steps)\n", file.c_str(), r.stepsRun);
    return 0;
  }
  std::fprintf(stderr, "scenario failed: %s\n", file.c_str());
  for (auto& m : r.messages) std::fprintf(stderr, "  %s\n", m.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"truckgame: a truck-driving game"};
  app.require_subcommand(0, 1);
  std::string dataDir;
  uint64_t seed = 1;
  app.add_option("--data-dir", dataDir, "Folder of the saved progress (default: $XDG_DATA_HOME/truckgame)");
  app.add_option("--seed", seed, "Seed of the random generator");
  std::string promoServer;
  app.add_option("--promo-server", promoServer,
                 std::string("Base address of the promotion server for the more-apps panel, as http://HOST:PORT "
                             "(default: $") + kPromoServerVariable + ", else one built in on a free loopback port)");

  auto* demo = app.add_subcommand("demo", "Run the built-in headless demo and print what it shows");
  auto* scenario = app.add_subcommand("scenario", "Run a scenario file; exit status 0 when every expectation held");
  std::string scenarioFile;
  bool echoLog = false;
  scenario->add_option("FILE", scenarioFile, "The scenario file (*.scenario.json)")->required();
  scenario->add_flag("--log", echoLog, "Print the runtime log as it is written");
  auto* autopilot = app.add_subcommand("autopilot", "Drive career jobs headless and print what the player would see");
  truck::AutopilotOptions pilot;
  autopilot->add_option("--jobs", pilot.jobs, "Jobs to deliver before stopping")->check(CLI::PositiveNumber);
  autopilot->add_option("--max-seconds", pilot.maxGameSeconds, "Game seconds before giving up");
  auto* components = app.add_subcommand("components", "List every component type with its fields and operations");
  CLI11_PARSE(app, argc, argv);
  (void)demo;
  // The option first, then the environment; neither: the built-in server.
  std::string promoFrom = "--promo-server";
  if (promoServer.empty())
    if (const char* v = std::getenv(kPromoServerVariable); v && *v) promoServer = v, promoFrom = kPromoServerVariable;
  if (!promoServer.empty()) {
    auto address = truck::promoServerAddress(promoServer);
    if (!address) {
      std::fprintf(stderr, "truckgame: %s takes an http:// or https:// address, not \"%s\"\n", promoFrom.c_str(),
                   promoServer.c_str());
      return 2;
    }
    promoServer = *address;
  }
  if (*autopilot) {
    pilot.seed = seed;
    pilot.dataDir = dataDir;
    return truck::runAutopilot(pilot).exitCode;
  }
  if (*components) {
    std::fputs(truck::listComponentTypes(truck::makeGameRuntime()->types()).c_str(), stdout);
    return 0;
  }
  if (*scenario) return runScenarioCommand(scenarioFile, echoLog, promoServer);
  return truck::runDemo(dataDir, seed);
}
