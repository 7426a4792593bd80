// truckgame: the game's one program.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "game/demo.h"

int main(int argc, char** argv) {
  CLI::App app{"truckgame: a truck-driving game"};
  app.require_subcommand(0, 1);
  std::string dataDir;
  uint64_t seed = 1;
  app.add_option("--data-dir", dataDir, "Folder of the saved progress (default: $XDG_DATA_HOME/truckgame)");
  app.add_option("--seed", seed, "Seed of the random generator");

  auto* demo = app.add_subcommand("demo", "Run the built-in headless demo and print what it shows");
  CLI11_PARSE(app, argc, argv);
  (void)demo;
  return truck::runDemo(dataDir, seed);
}
