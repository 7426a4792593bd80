// truckgame: the game's one program.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "game/autopilot.h"
#include "game/component_listing.h"
#include "game/demo.h"
#include "game/registry.h"
#include "platform/pref_store.h"
#include "platform/scenario.h"

namespace {

// Runs one scenario file with every game type; 0 only when all held.
int runScenarioCommand(const std::string& file, bool echoLog) {
  truck::ScenarioOptions o;
  o.makeRuntime = [](truck::Runtime::Options ro) { return truck::makeGameRuntime(std::move(ro)); };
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

// Prints every stored value, one "key = value" line each, sorted by key.
int listStoreCommand(const std::string& dataDir) {
  std::unique_ptr<truck::PrefStore> store;
  try {
    store = truck::PrefStore::openFile(truck::storeFilePath(dataDir));
  } catch (const truck::StoreError& e) {
    std::fprintf(stderr, "truckgame: %s\n", e.what());
    return 1;
  }
  for (auto& [key, value] : store->entries()) {
    if (auto* i = std::get_if<int32_t>(&value)) std::printf("%s = %d\n", key.c_str(), *i);
    else if (auto* f = std::get_if<float>(&value)) std::printf("%s = %.9g\n", key.c_str(), *f);
    else std::printf("%s = \"%s\"\n", key.c_str(), std::get<std::string>(value).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"truckgame: a truck-driving game"};
  app.require_subcommand(0, 1);
  std::string dataDir;
  uint64_t seed = 1;
  app.add_option("--data-dir", dataDir, "Folder of the saved progress (default: $XDG_DATA_HOME/truckgame)");
  app.add_option("--seed", seed, "Seed of the random generator");

  auto* demo = app.add_subcommand("demo", "Run the built-in headless demo and print what it shows");
  auto* scenario = app.add_subcommand("scenario", "Run a scenario file; exit status 0 when every expectation held");
  std::string scenarioFile;
  bool echoLog = false;
  scenario->add_option("FILE", scenarioFile, "The scenario file (*.scenario.json)")->required();
  scenario->add_flag("--log", echoLog, "Print the runtime log as it is written");
  auto* autopilot = app.add_subcommand("autopilot", "Drive career jobs headless and print what the player would see");
  truck::AutopilotOptions pilot;
  autopilot->add_option("--jobs", pilot.jobs, "Jobs to deliver before stopping (0: no limit)")
      ->check(CLI::NonNegativeNumber);
  autopilot->add_option("--max-seconds", pilot.maxGameSeconds, "Game seconds before giving up");
  autopilot->add_flag("--memory", pilot.reportMemory, "Print resident memory every game hour and at the end");
  autopilot->add_flag("--refuel", pilot.refuel, "Fill the tank whenever it runs dry (long runs on scenes without pumps)");
  auto* store = app.add_subcommand("store", "Print the saved progress, one key = value line each");
  auto* components = app.add_subcommand("components", "List every component type with its fields and operations");
  CLI11_PARSE(app, argc, argv);
  (void)demo;
  if (*autopilot) {
    pilot.seed = seed;
    pilot.dataDir = dataDir;
    return truck::runAutopilot(pilot).exitCode;
  }
  if (*components) {
    std::fputs(truck::listComponentTypes(truck::makeGameRuntime()->types()).c_str(), stdout);
    return 0;
  }
  if (*scenario) return runScenarioCommand(scenarioFile, echoLog);
  if (*store) return listStoreCommand(dataDir);
  return truck::runDemo(dataDir, seed);
}
