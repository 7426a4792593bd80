// The scenario runner's inside, shared by its files: the header and set-up
// (header.cpp), the steps (steps.cpp), the expectations (expectations.cpp),
// the outside services and touch input (services.cpp), links to nodes and
// fields (links.cpp) and the run itself (scenario.cpp).
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scenario/scenario.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/promo_server.h"
#include "platform/services/scripted_ad_service.h"

namespace truck::scenario_runner {

namespace fs = std::filesystem;

// A failed expectation or a step that cannot run; ends the scenario.
struct ScenarioFailure {
  std::string message;
};

[[noreturn]] inline void failWith(std::string m) { throw ScenarioFailure{std::move(m)}; }

// A value in a message, cut short when it is long.
inline std::string show(const Json& j) {
  std::string s = j.dump();
  return s.size() > 1000 ? s.substr(0, 1000) + "..." : s;
}

// Numbers a scenario gives, refused by name when out of their range: a
// frame time or fixed step (kMinFixedStep..kMaxFixedStep seconds), a whole
// number within lo..hi, a finite float.
float frameSeconds(const Json& j, const std::string& what);
int64_t wholeNumber(const Json& j, const std::string& what, int64_t lo, int64_t hi);
float finiteFloat(const Json& j, const std::string& what);

// Resolves links against the running scene while the scenario runs: node
// paths skip nodes already destroyed, template files start from the
// scenario's folder.
class LiveResolver : public LinkResolver {
 public:
  LiveResolver(Runtime& rt, fs::path dir) : rt_(rt), dir_(std::move(dir)) {}

  // Nodes already destroyed this frame are not there for a scenario.
  SceneNode* findLive(std::string_view path) const { return findNodeByPath(rt_.scene().roots(), path, true); }

  SceneNode* resolveNode(const std::string& path) override {
    if (!path.empty() && path[0] == '/') {
      if (SceneNode* n = findLive(path)) return n;
      throw FieldError("link " + path + " leads to no node");
    }
    try {
      return &rt_.scenes().assets().templateNode(dir_ / path);
    } catch (const SceneLoadError& e) {
      throw FieldError(e.what());
    }
  }
  std::shared_ptr<Describable> resolveAsset(const std::string& path) override {
    try {
      return rt_.scenes().assets().asset(dir_ / path);
    } catch (const SceneLoadError& e) {
      throw FieldError(e.what());
    }
  }

 private:
  Runtime& rt_;
  fs::path dir_;
};

class Runner {
 public:
  Runner(const Json& scenario, fs::path file, const ScenarioOptions& options)
      : doc_(scenario), file_(std::move(file)), dir_(file_.parent_path()), options_(options) {}

  // The steps as written (keys in file order), for messages.
  std::vector<std::string> writtenSteps;

  ScenarioResult run();

 private:
  // ---- set-up ----
  void checkHeader();
  void makeRuntime();
  void loadFirstScene();
  void writeStore(const Json& j, const std::string& what);

  // ---- steps ----
  void runStep(const Json& step);
  void runFrames(int64_t n);
  void setStep(const Json& step);
  void expectStep(const Json& e);
  void checkLoads();

  // ---- links and values ----
  SceneNode& node(const Json& link);
  Component& component(const Json& link, std::string_view wantField = {}, std::string_view wantOp = {});
  template <class T>
  T& componentOf(const Json& link, const char* typeName);
  FieldAccess& staticField(const std::string& text, std::unique_ptr<Describable>& holder,
                           std::unique_ptr<FieldAccess>& access);
  Json readComponentField(Component& c, const std::string& name);
  const Json& need(const Json& step, const char* key);
  // Refuses keys not listed; withMatchers also allows a matcher's keys.
  void allowKeys(const Json& step, std::initializer_list<const char*> keys, bool withMatchers = false);
  // The value an expectation wants: its "equals", or the matcher written
  // with its keys beside the subject ({"field": .., "name": .., "min": 1}).
  Json wanted(const Json& e);
  void expectValue(const std::string& what, const Json& found, const Json& want);

  // ---- the outside services and touch and drag input ----
  void serviceHeader(const std::string& key, const Json& value);
  void serviceStep(const std::string& key, const Json& step);
  void serviceExpect(const std::string& key, const Json& e);
  ScriptedAdService::Rewarded advertOutcome(const Json& v);
  void touchStep(const Json& t);
  Vec2 readVec2(const Json& v, const char* what);

  const Json& doc_;
  fs::path file_, dir_;
  const ScenarioOptions& options_;
  // Outlives the runtime, whose HTTP client may still be talking to it.
  std::unique_ptr<PromoServer> promoServer_;
  std::unique_ptr<Runtime> rt_;
  std::unique_ptr<LiveResolver> resolver_;
  uint64_t logStart_ = 0;
  float dt_ = 1.f / 60.f;
  std::string step_;  // "step 3 {...}", for messages
};

template <class T>
T& Runner::componentOf(const Json& link, const char* typeName) {
  SceneNode& n = node(link);
  for (auto& c : n.components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending()) return *t;
  failWith("node " + n.path() + " has no " + typeName);
}

}  // namespace truck::scenario_runner
