// truckgame: the game's one program.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <filesystem>

#include "game/autopilot.h"
#include "game/component_listing.h"
#include "game/game_files.h"
#include "game/promo_setup.h"
#include "game/registry.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/pref_store.h"
#include "platform/scenario/scenario.h"
#include "play.h"

namespace {

// The help text, the environment lookup in main and the message for a bad address all take the
// name from here, so they cannot disagree.
constexpr const char* kPromoServerVariable = "TRUCKGAME_PROMO_SERVER";

// Runs one scenario file with every game type; 0 only when all held. A
// scenario's own "promoServer" replaces the game's.
int runScenarioCommand(const std::string& file, bool echoLog, const std::string& promoServer, int physicsThreads) {
  truck::ScenarioOptions o;
  // The lambda captures by value, so it keeps its own copies for as long as the options hold it.
  // It adjusts the options it is handed instead of starting afresh, and a thread count of 0 leaves
  // theirs as it is.
  o.makeRuntime = [promoServer, physicsThreads](truck::Runtime::Options ro) {
    if (physicsThreads > 0) ro.physicsThreads = physicsThreads;
    auto rt = truck::makeGameRuntime(std::move(ro));
    truck::usePromoServer(*rt, promoServer);
    return rt;
  };
  o.echoLog = echoLog;
  // A build list that cannot be found does not end the run: the error is printed, defaultBuild
  // keeps its initial value, and the scenario is still tried.
  try {
    o.defaultBuild = truck::buildListFiles();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "truckgame: %s\n", e.what());
  }
  truck::ScenarioResult r = truck::runScenarioFile(file, o);
  if (r.passed) {
    std::printf("scenario passed: %s (%d steps)\n", file.c_str(), r.stepsRun);
    return 0;
  }
  std::fprintf(stderr, "scenario failed: %s\n", file.c_str());
  for (auto& m : r.messages) std::fprintf(stderr, "  %s\n", m.c_str());
  return 1;
}

// Looks only at the environment and opens no connection: a non-empty X11 or Wayland variable
// counts as a display, and one set to an empty string counts as unset.
bool hasDisplay() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* d = std::getenv(v); d && *d) return true;
  return false;
}

// Prints every stored value, one "key = value" line each, sorted by key.
int listStoreCommand(const std::string& dataDir) {
  std::unique_ptr<truck::PrefStore> store;
  try {
    // The store is opened for reading since this command only prints. A StoreError ends it with
    // status 1 before anything goes to stdout.
    store = truck::PrefStore::openForReading(truck::storeFilePath(dataDir));
  } catch (const truck::StoreError& e) {
    std::fprintf(stderr, "truckgame: %s\n", e.what());
    return 1;
  }
  for (auto& [key, value] : store->entries()) {
    // The last branch takes whatever is neither int32_t nor float to be a string, so a new value
    // type needs a branch of its own, or std::get throws. Nine significant digits are enough to
    // read any float back exactly: 0.1f prints as 0.100000001.
    if (auto* i = std::get_if<int32_t>(&value)) std::printf("%s = %d\n", key.c_str(), *i);
    else if (auto* f = std::get_if<float>(&value)) std::printf("%s = %.9g\n", key.c_str(), *f);
    else std::printf("%s = \"%s\"\n", key.c_str(), std::get<std::string>(value).c_str());
  }
  return 0;
}

// Values checked when parsed, so a wrong one stops with CLI11's message
// naming the option instead of running with something else.
const CLI::Validator kNotEmpty(
    [](std::string& v) { return v.empty() ? std::string("must not be empty") : std::string(); }, "NOT EMPTY");

// Builds a CLI11 check that accepts numbers from lo to hi, both ends included. A validator answers
// with an empty string to accept and with the error text to refuse. The lambda copies its three
// inputs because it outlives this call.
CLI::Validator finiteWithin(double lo, double hi, const std::string& what) {
  return CLI::Validator(
      [=](std::string& v) {
        char* end = nullptr;
        double x = std::strtod(v.c_str(), &end);
        // An empty text needs its own test, since strtod then leaves end on the terminating zero
        // just as after a full parse. Text left over, as in "5s", is refused by *end. "nan", "inf"
        // and the overflowing "1e999" all parse, and isfinite turns them away.
        if (v.empty() || *end != '\0' || !std::isfinite(x) || !(x >= lo && x <= hi))
          return what + ", not " + v;
        return std::string();
      },
      "NUMBER");
}

// from_chars accepts no sign and no leading space for an unsigned type, so "-1" is refused instead
// of wrapping round to a huge seed. 18446744073709551616, one past the largest value, comes back
// as an error in ec.
const CLI::Validator kUnsigned64(
    [](std::string& v) {
      uint64_t x = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
      // For "12x" from_chars succeeds with 12 and stops at the x, so end must also be compared
      // with the end of the text.
      if (v.empty() || ec != std::errc() || end != v.data() + v.size())
        return "takes a whole number from 0 to 18446744073709551615, not " + v;
      return std::string();
    },
    "UINT64");

}  // namespace

// Parses the command line, settles the promotion server's address, then hands over to one command
// and returns its status. The variables bound to options must outlive the parse, which writes into
// them by reference.
int main(int argc, char** argv) {
  CLI::App app{"truckgame: a truck-driving game"};
  // Zero commands are allowed because running without one means play, decided further down. With
  // at most one command, the order of the branches below does not matter.
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", std::string("truckgame ") + TRUCKGAME_VERSION);
  // The global options may follow the command too: each command hands what
  // it does not know to the app (set before the commands, which inherit it).
  app.fallthrough();
  std::string dataDir;
  uint64_t seed = 1;
  app.add_option("--data-dir", dataDir, "Folder of the saved progress (default: $XDG_DATA_HOME/truckgame)")
      ->check(kNotEmpty);
  // The seed is handed on to the autopilot and to play; the other commands do not take it.
  app.add_option("--seed", seed, "Seed of the random generator")->check(kUnsigned64);
  std::string promoServer;
  app.add_option("--promo-server", promoServer,
                 std::string("Base address of the promotion server for the more-apps panel, as http://HOST:PORT "
                             "(default: $") + kPromoServerVariable + ", else one built in on a free loopback port)");

  // 0 stands for "not given". The range check starts at 1, so nobody can type it, and each command
  // can tell an explicit count from its own default.
  int physicsThreads = 0;
  app.add_option("--physics-threads", physicsThreads,
                 "Threads the physics steps on (default: 1, the same results on every machine; a person's play "
                 "in the window: the machine's cores, up to " +
                     std::to_string(truck::kDefaultPhysicsThreadsMax) + ")")
      ->check(CLI::Range(1, truck::kMaxPhysicsThreads));
  auto* scenario = app.add_subcommand("scenario", "Run a scenario file; exit status 0 when every expectation held");
  std::string scenarioFile;
  bool echoLog = false;
  scenario->add_option("FILE", scenarioFile, "The scenario file (*.scenario.json)")->required();
  scenario->add_flag("--log", echoLog, "Print the runtime log as it is written");
  auto* autopilot = app.add_subcommand("autopilot", "Drive career jobs headless and print what the player would see");
  truck::AutopilotOptions pilot;
  // CLI11 writes into pilot only when the option is given, so the defaults set in AutopilotOptions
  // hold otherwise.
  autopilot->add_option("--jobs", pilot.jobs, "Jobs to deliver before stopping (0: no limit)")
      ->check(CLI::Range(0, std::numeric_limits<int>::max()));
  // numeric_limits<double>::min() is the smallest positive normal double, not the most negative
  // one, so as a lower bound it shuts out 0 and everything below.
  autopilot->add_option("--max-seconds", pilot.maxGameSeconds, "Game seconds before giving up")
      ->check(finiteWithin(std::numeric_limits<double>::min(), 1e9, "takes game seconds above 0, at most 1e9"));
  autopilot->add_flag("--memory", pilot.reportMemory, "Print resident memory every game hour and at the end");
  autopilot->add_flag("--refuel", pilot.refuel, "Fill the tank whenever it runs dry (long runs on scenes without pumps)");
  auto* store = app.add_subcommand("store", "Print the saved progress, one key = value line each");
  auto* components = app.add_subcommand("components", "List every component type with its fields and operations");

  truck::PlayArgs pa;
  auto* play = app.add_subcommand("play", "Play in a window: the game's build list, or the scene files given");
  play->add_option("FILES", pa.buildFiles, "A build list of scene files, index 0 first (default: the game's own)");
  play->add_option("--scene", pa.sceneFile, "Open this scene file alone (its buttons still load the build list's scenes)");
  // The option's pointer is kept to ask later whether it was typed. A default_val fills in the
  // width but does not raise the option's count.
  auto* sizeOption = play->add_option("--size", pa.width, "Window width in pixels (the height follows the scene's shape)")->default_val(1280);
  play->add_flag("--fullscreen", pa.fullscreen, "Fill the screen");
  play->add_flag("--mute", pa.mute, "Play without sound");
  // The range starts at 1, so a frame count of 0 can only mean that the option was left out.
  play->add_option("--frames", pa.frames, "Stop after N frames (with a fixed frame time of 1/60 s)")
      ->check(CLI::Range(1, std::numeric_limits<int>::max()));
  play->add_option("--screenshot", pa.screenshot, "Write the last frame as a PNG file (needs --frames)");
  play->add_option("--input", pa.inputFile, "Play a recorded input file instead of the keyboard and mouse");
  play->add_option("--record", pa.recordFile, "Write the keys and clicks played to this input file on exit");
  // The limits in the message are formatted from the same constants as the check, so the two
  // change together.
  play->add_option("--frame-time", pa.frameTime, "Step every frame by this many seconds instead of real time")
      ->check(finiteWithin(truck::kMinFixedStep, truck::kMaxFixedStep,
                           "takes seconds from " + truck::fmtSeconds(truck::kMinFixedStep) + " to " +
                               truck::fmtSeconds(truck::kMaxFixedStep)));
  play->add_option("--quality", pa.quality,
                   "Draw at this graphics quality level, a name or a number from 0 (\"Very Low\"), whatever the game sets");
  play->add_flag("--bench", pa.bench, "Print frame-time figures at the end (vsync off)");
  play->add_flag("--log", pa.echoLog, "Print the runtime log as it is written");
  app.footer("With no command: play in a window where a display exists, else the autopilot.");
  // The macro returns from main on a parse error and also after --help or --version, so nothing
  // below runs in those cases.
  CLI11_PARSE(app, argc, argv);
  // The option first, then the environment; neither: the built-in server.
  std::string promoFrom = "--promo-server";
  // A variable that is set but empty counts as unset. The comma joins both assignments into the
  // one statement under the if, so promoFrom names the source that the error message should blame.
  if (promoServer.empty())
    if (const char* v = std::getenv(kPromoServerVariable); v && *v) promoServer = v, promoFrom = kPromoServerVariable;
  // Checked before any command is chosen, so a bad address stops even a command that has no use
  // for it, such as store, with status 2.
  if (!promoServer.empty()) {
    auto address = truck::promoServerAddress(promoServer);
    if (!address) {
      std::fprintf(stderr, "truckgame: %s takes an http:// or https:// address, not \"%s\"\n", promoFrom.c_str(),
                   promoServer.c_str());
      return 2;
    }
    // From here on promoServer is either empty, for the built-in server, or the address in the
    // form promoServerAddress returned.
    promoServer = *address;
  }
  // A subcommand converts to true when it was named on the command line.
  if (*autopilot) {
    pilot.seed = seed;
    if (physicsThreads > 0) pilot.physicsThreads = physicsThreads;
    pilot.dataDir = dataDir;
    return truck::runAutopilot(pilot).exitCode;
  }
  if (*components) {
    // The temporary runtime lives until the end of the full statement, so its types stay valid
    // while the list is built and printed.
    std::fputs(truck::listComponentTypes(truck::makeGameRuntime()->types()).c_str(), stdout);
    return 0;
  }
  if (*scenario) return runScenarioCommand(scenarioFile, echoLog, promoServer, physicsThreads);
  if (*store) return listStoreCommand(dataDir);
  bool wantsPlay = *play || app.get_subcommands().empty();
  // A scripted run (frames, input, screenshot) wants the window or its own
  // error; only a person's play falls back to the autopilot.
  bool scripted = pa.frames > 0 || !pa.screenshot.empty() || !pa.inputFile.empty() || !pa.recordFile.empty() || pa.bench;
  if (wantsPlay && !scripted && !hasDisplay()) {
    std::printf("truckgame: no display to open a window on; running the headless autopilot instead\n");
    pilot.seed = seed;
    pilot.dataDir = dataDir;
    if (physicsThreads > 0) pilot.physicsThreads = physicsThreads;
    return truck::runAutopilot(pilot).exitCode;
  }
  if (wantsPlay) {
    // A recording and its replay must step alike on any machine: runs
    // driven by a file or a frame count keep to one thread unless asked.
    pa.physicsThreads = physicsThreads > 0 ? physicsThreads : scripted ? 1 : truck::defaultPhysicsThreads();
    pa.dataDir = dataDir;
    pa.seed = seed;
    // Integer arithmetic for a 16:9 window: 1280 gives 720, and 1000 gives 562, with the fraction
    // dropped.
    pa.height = pa.width * 9 / 16;
    // Tells a typed 1280 from the default 1280, so that a size kept from an earlier window gives
    // way only to one the player asked for.
    pa.sizeGiven = sizeOption->count() > 0;
    pa.promoServer = promoServer;
    return truck::runPlayCommand(pa);
  }
  return 0;
}
