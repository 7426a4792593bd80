// Scenario files: a scene (or a build list), a starting store and a list of
// steps that run frames, press buttons, move nodes and check what the
// player or the store would see. The runner stops at the first expectation
// that does not hold, naming the step, what was expected and what was found.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/describe.h"
#include "platform/scene/runtime.h"

namespace truck {

struct ScenarioResult {
  bool passed = false;
  // What went wrong (empty when passed); one message for a failed run.
  std::vector<std::string> messages;
  int stepsRun = 0;
};

struct ScenarioOptions {
  // Makes the runtime (for the game: makeGameRuntime); default: a runtime
  // with the built-in types only.
  std::function<std::unique_ptr<Runtime>(Runtime::Options)> makeRuntime;
  // Adds types to the runtime once it is made (tests register their own).
  std::function<void(TypeRegistry&)> registerTypes;
  // Copies the runtime log to standard error as it is written.
  bool echoLog = false;
  // The build list of a scenario that gives none of its own (the game's).
  std::vector<std::filesystem::path> defaultBuild;
  // Frames a run may take before it fails (0: no limit), for runs of
  // untrusted files.
  uint64_t maxFrames = 0;
};

// Runs a scenario file; relative paths in it start from its folder.
ScenarioResult runScenarioFile(const std::filesystem::path& file, const ScenarioOptions& options = {});
// Runs a parsed scenario; file names it in messages and anchors its paths.
ScenarioResult runScenario(const Json& scenario, const std::filesystem::path& file,
                           const ScenarioOptions& options = {});

}  // namespace truck
