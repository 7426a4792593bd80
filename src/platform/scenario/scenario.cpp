/*
 * Drives a scenario from its JSON to a ScenarioResult. runScenarioFile reads and parses the file,
 * then run checks the header, makes the runtime, loads the first scene and takes the steps in
 * order, checking for failed loads after each. Any ScenarioFailure thrown on the way ends the run
 * and becomes a message prefixed with the file and step_, so step_ must be set before the work it
 * names. The small helpers check keys and compare values for the steps and expectations.
 */
#include "platform/scenario/scenario.h"

#include <fstream>

#include "platform/core/json_file.h"

#include "platform/scenario/matchers.h"
#include "platform/scenario/runner.h"

namespace truck {

namespace scenario_runner {

const Json& Runner::need(const Json& step, const char* key) {
  auto it = step.find(key);
  if (it == step.end()) failWith(std::string("needs \"") + key + "\"");
  return *it;
}

void Runner::allowKeys(const Json& step, std::initializer_list<const char*> keys, bool withMatchers) {
  for (auto& [k, v] : step.items()) {
    bool ok = withMatchers && isMatcherKey(k);
    for (auto* key : keys) ok = ok || k == key;
    if (!ok) failWith("unknown key \"" + k + "\"");
  }
}

// {"field": "speed", "min": 1, "max": 3} yields {"min": 1, "max": 3}; with no matcher key the
// value of "equals" is returned, and its absence is a failure.
Json Runner::wanted(const Json& e) {
  Json m = Json::object();
  for (auto& [k, v] : e.items())
    if (isMatcherKey(k)) m[k] = v;
  if (m.empty()) return need(e, "equals");
  if (e.contains("equals")) failWith("takes \"equals\" or a matcher beside it, not both");
  // Catches sets such as {"min": 1, "not": 2}, which matches would otherwise compare as a plain
  // object.
  if (!isMatcher(m))
    failWith("the matcher " + show(m) + " mixes keys that do not go together: " + kMatcherForms);
  return m;
}

void Runner::expectValue(const std::string& what, const Json& found, const Json& want) {
  bool ok;
  try {
    ok = matches(found, want);
  } catch (const ScenarioFailure& f) {
    // Thrown again with the whole matcher in front, so that a malformed matcher does not read like
    // a value that failed to match.
    failWith("bad matcher " + show(want) + ": " + f.message);
  }
  if (!ok) failWith("expected " + what + " to be " + describeWant(want) + ", found " + show(found));
}

ScenarioResult Runner::run() {
  ScenarioResult r;
  try {
    step_ = "header";
    checkHeader();
    makeRuntime();
    step_ = "scene";
    loadFirstScene();
    const Json& steps = doc_["steps"];
    for (size_t i = 0; i < steps.size(); ++i) {
      step_ = "step " + std::to_string(i + 1) + " " + (i < writtenSteps.size() ? writtenSteps[i] : show(steps[i]));
      runStep(steps[i]);
      checkLoads();
      // Counted only once the step and its loads have succeeded: a failure in step 3 leaves 2.
      r.stepsRun = static_cast<int>(i + 1);
    }
    r.passed = true;
  } catch (const ScenarioFailure& f) {
    // ScenarioFailure does not derive from std::exception, so the general handler below would not
    // catch it.
    r.messages.push_back(file_.string() + ": " + step_ + ": " + f.message);
  } catch (const SceneLoadError& e) {
    r.messages.push_back(file_.string() + ": " + step_ + ": " + e.what());
  } catch (const std::exception& e) {
    r.messages.push_back(file_.string() + ": " + step_ + ": the game stopped with an error: " + e.what());
  }
  return r;
}

}  // namespace scenario_runner

using scenario_runner::Runner;
namespace fs = std::filesystem;

ScenarioResult runScenario(const Json& scenario, const fs::path& file, const ScenarioOptions& options) {
  Runner r(scenario, file, options);
  return r.run();
}

ScenarioResult runScenarioFile(const fs::path& file, const ScenarioOptions& options) {
  Json doc;
  nlohmann::ordered_json ordered;
  try {
    std::string text = readInputFile(file);
    doc = parseJsonText(text, file.string());
    // Messages show each step with its keys in the order they were written.
    ordered = parseOrderedJsonText(text, file.string());
  } catch (const InputFileError& e) {
    ScenarioResult r;
    r.messages.push_back(e.what());
    return r;
  }
  // The runner keeps references to doc and options, so both must outlive it.
  Runner r(doc, file, options);
  if (ordered.is_object() && ordered.contains("steps") && ordered["steps"].is_array())
    for (auto& st : ordered["steps"]) {
      std::string d = st.dump();
      r.writtenSteps.push_back(d.size() > 1000 ? d.substr(0, 1000) + "..." : d);
    }
  return r.run();
}

}  // namespace truck
