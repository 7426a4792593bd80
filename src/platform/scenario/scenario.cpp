#include "platform/scenario/scenario.h"

#include <cmath>
#include <fstream>
#include <set>

#include "platform/ui/button.h"
#include "platform/services/game_settings.h"
#include "platform/services/http_client.h"
#include "platform/ui/input_field.h"
#include "platform/services/promo_server.h"
#include "platform/ui/rect_transform.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/scripted_ad_service.h"
#include "platform/services/scripted_promo_service.h"
#include "platform/ui/text_label.h"
#include "platform/ui/toggle.h"

namespace truck {

namespace fs = std::filesystem;

namespace {

// A failed expectation or a step that cannot run; ends the scenario.
struct ScenarioFailure {
  std::string message;
};

[[noreturn]] void failWith(std::string m) { throw ScenarioFailure{std::move(m)}; }

std::string show(const Json& j) { return j.dump(); }

bool isNumber(const Json& j) { return j.is_number(); }

// Kinds of matcher object that may stand where a value is expected.
bool isMatcher(const Json& j) {
  if (!j.is_object() || j.empty()) return false;
  auto onlyKeys = [&](std::initializer_list<const char*> keys) {
    for (auto& [k, v] : j.items()) {
      bool ok = false;
      for (auto* key : keys) ok = ok || k == key;
      if (!ok) return false;
    }
    return true;
  };
  return onlyKeys({"min", "max"}) || (j.contains("near") && onlyKeys({"near", "tolerance"})) ||
         (j.size() == 1 && (j.contains("not") || j.contains("oneOf")));
}

bool numbersEqual(const Json& a, const Json& b) {
  if (a.is_number_integer() && b.is_number_integer()) return a.get<long long>() == b.get<long long>();
  double x = a.get<double>(), y = b.get<double>();
  // Fields hold floats: 0.1 in a file and 0.1f in a field are the same.
  return x == y || static_cast<float>(x) == static_cast<float>(y);
}

bool nearEnough(const Json& found, const Json& want, double tol) {
  if (isNumber(want)) return isNumber(found) && std::fabs(found.get<double>() - want.get<double>()) <= tol;
  if (want.is_array()) {
    if (!found.is_array() || found.size() != want.size()) return false;
    for (size_t i = 0; i < want.size(); ++i)
      if (!nearEnough(found[i], want[i], tol)) return false;
    return true;
  }
  return false;
}

void checkMatcherShape(const Json& m) {
  if (m.contains("near")) {
    if (!m["near"].is_number() && !m["near"].is_array()) failWith("\"near\" takes a number or a list of numbers");
    if (m.contains("tolerance") && !m["tolerance"].is_number()) failWith("\"tolerance\" takes a number");
  }
  for (const char* k : {"min", "max"})
    if (m.contains(k) && !m[k].is_number()) failWith(std::string("\"") + k + "\" takes a number");
  if (m.contains("oneOf") && !m["oneOf"].is_array()) failWith("\"oneOf\" takes a list");
}

constexpr double kDefaultTolerance = 1e-4;

bool matches(const Json& found, const Json& want) {
  if (isMatcher(want)) {
    checkMatcherShape(want);
    if (want.contains("not")) return !matches(found, want["not"]);
    if (want.contains("oneOf")) {
      for (auto& w : want["oneOf"])
        if (matches(found, w)) return true;
      return false;
    }
    if (want.contains("near"))
      return nearEnough(found, want["near"], want.value("tolerance", kDefaultTolerance));
    if (!isNumber(found)) return false;
    double v = found.get<double>();
    if (want.contains("min") && v < want["min"].get<double>()) return false;
    if (want.contains("max") && v > want["max"].get<double>()) return false;
    return true;
  }
  if (isNumber(want)) return isNumber(found) && numbersEqual(found, want);
  if (want.is_array()) {
    if (!found.is_array() || found.size() != want.size()) return false;
    for (size_t i = 0; i < want.size(); ++i)
      if (!matches(found[i], want[i])) return false;
    return true;
  }
  if (want.is_object()) {
    if (!found.is_object() || found.size() != want.size()) return false;
    for (auto& [k, v] : want.items())
      if (!found.contains(k) || !matches(found[k], v)) return false;
    return true;
  }
  return found == want;
}

std::string describeWant(const Json& want) {
  if (!isMatcher(want)) return show(want);
  if (want.contains("not")) return "anything but " + describeWant(want["not"]);
  if (want.contains("oneOf")) return "one of " + show(want["oneOf"]);
  if (want.contains("near"))
    return show(want["near"]) + " within " + show(Json(want.value("tolerance", kDefaultTolerance)));
  std::string s;
  if (want.contains("min")) s += "at least " + show(want["min"]);
  if (want.contains("max")) s += (s.empty() ? "" : " and ") + std::string("at most ") + show(want["max"]);
  return s;
}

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

struct StaticFinder : Describer {
  std::string_view want;
  std::unique_ptr<FieldAccess> found;
  void onStaticField(std::string_view n, FieldAccess& f) override {
    if (!found && n == want) found = f.clone();
  }
};

struct FieldNames : Describer {
  std::vector<std::string> names;
  void onField(std::string_view n, FieldAccess&) override { names.emplace_back(n); }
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
  void runFrames(int n);
  void setStep(const Json& step);
  void expectStep(const Json& e);
  void checkLoads();

  // ---- links and values ----
  SceneNode& node(const Json& link);
  Component& component(const Json& link, std::string_view wantField = {}, std::string_view wantOp = {});
  template <class T>
  T& componentOf(const Json& link, const char* typeName);
  Describable& staticOwner(const std::string& text, std::string& field, std::unique_ptr<Describable>& holder);
  FieldAccess& staticField(const std::string& text, std::unique_ptr<Describable>& holder,
                           std::unique_ptr<FieldAccess>& access);
  Json readComponentField(Component& c, const std::string& name);
  const Json& need(const Json& step, const char* key);
  void allowKeys(const Json& step, std::initializer_list<const char*> keys);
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

const Json& Runner::need(const Json& step, const char* key) {
  auto it = step.find(key);
  if (it == step.end()) failWith(std::string("needs \"") + key + "\"");
  return *it;
}

void Runner::allowKeys(const Json& step, std::initializer_list<const char*> keys) {
  for (auto& [k, v] : step.items()) {
    bool ok = false;
    for (auto* key : keys) ok = ok || k == key;
    if (!ok) failWith("unknown key \"" + k + "\"");
  }
}

void Runner::expectValue(const std::string& what, const Json& found, const Json& want) {
  bool ok;
  try {
    ok = matches(found, want);
  } catch (const ScenarioFailure& f) {
    failWith("bad matcher " + show(want) + ": " + f.message);
  }
  if (!ok) failWith("expected " + what + " to be " + describeWant(want) + ", found " + show(found));
}

// ---- set-up ----

void Runner::checkHeader() {
  if (!doc_.is_object()) failWith("a scenario is a JSON object");
  static const std::set<std::string> keys = {"scene", "build", "seed", "dt", "store", "steps", "fixedStep",
                                             "locale", "adverts", "promoInit", "promoServer"};
  for (auto& [k, v] : doc_.items())
    if (!keys.count(k)) failWith("unknown header key \"" + k + "\"");
  if (doc_.contains("dt")) {
    const Json& d = doc_["dt"];
    if (!d.is_number() || !(d.get<double>() > 0)) failWith("\"dt\" takes a number above 0, found " + show(d));
    dt_ = d.get<float>();
  }
  if (doc_.contains("seed") && !(doc_["seed"].is_number_unsigned() || doc_["seed"].is_number_integer()))
    failWith("\"seed\" takes a whole number, found " + show(doc_["seed"]));
  if (!doc_.contains("steps") || !doc_["steps"].is_array()) failWith("\"steps\" takes a list of steps");
}

void Runner::makeRuntime() {
  Runtime::Options o;
  if (doc_.contains("seed")) o.seed = doc_["seed"].get<uint64_t>();
  rt_ = options_.makeRuntime ? options_.makeRuntime(std::move(o)) : std::make_unique<Runtime>(std::move(o));
  if (options_.registerTypes) options_.registerTypes(rt_->types());
  rt_->log().setEcho(options_.echoLog);
  logStart_ = rt_->log().total();
  resolver_ = std::make_unique<LiveResolver>(*rt_, dir_);
  // Each frame's poll finishes the requests in flight, so what a scenario
  // sees of the network never depends on timing.
  HttpClient::of(*rt_).settings().finishWithinPoll = true;

  if (auto it = doc_.find("fixedStep"); it != doc_.end()) {
    if (!it->is_number() || !(it->get<double>() > 0)) failWith("\"fixedStep\" takes a number above 0");
    rt_->setFixedStepOverride(it->get<float>());
  }
  if (auto it = doc_.find("locale"); it != doc_.end()) {
    if (!it->is_object()) failWith("\"locale\" takes {\"decimal\": .., \"group\": .., \"language\": ..}");
    Locale l = rt_->device().locale();
    for (auto& [k, v] : it->items()) {
      if (!v.is_string()) failWith("locale \"" + k + "\" takes a string");
      if (k == "decimal") l.decimal = v.get<std::string>();
      else if (k == "group") l.group = v.get<std::string>();
      else if (k == "language") l.language = v.get<std::string>();
      else failWith("unknown locale key \"" + k + "\"");
    }
    rt_->device().setLocale(l);
  }
  for (const char* k : {"adverts", "promoInit", "promoServer"})
    if (doc_.contains(k)) serviceHeader(k, doc_[k]);
  if (doc_.contains("store")) writeStore(doc_["store"], "store");
  rt_->store().commit();
}

void Runner::writeStore(const Json& j, const std::string& what) {
  if (!j.is_object()) failWith("\"" + what + "\" takes {\"int\": {...}, \"float\": {...}, \"string\": {...}}");
  PrefStore& s = rt_->store();
  for (auto& [kind, values] : j.items()) {
    if (kind != "int" && kind != "float" && kind != "string")
      failWith("unknown store kind \"" + kind + "\" (int, float or string)");
    if (!values.is_object()) failWith("store \"" + kind + "\" takes an object of key to value");
    for (auto& [key, v] : values.items()) {
      if (kind == "int") {
        if (!v.is_number_integer()) failWith("store int " + key + " takes a whole number, found " + show(v));
        long long x = v.get<long long>();
        if (x < INT32_MIN || x > INT32_MAX) failWith("store int " + key + " does not fit in 32 bits");
        s.setInt(key, static_cast<int32_t>(x));
      } else if (kind == "float") {
        if (!v.is_number()) failWith("store float " + key + " takes a number, found " + show(v));
        s.setFloat(key, v.get<float>());
      } else {
        if (!v.is_string()) failWith("store string " + key + " takes a string, found " + show(v));
        s.setString(key, v.get<std::string>());
      }
    }
  }
}

void Runner::loadFirstScene() {
  SceneManager& sm = rt_->scenes();
  if (auto it = doc_.find("build"); it != doc_.end()) {
    if (!it->is_array()) failWith("\"build\" takes a list of scene files");
    std::vector<fs::path> files;
    for (auto& f : *it) {
      if (!f.is_string()) failWith("\"build\" takes a list of scene files, found " + show(f));
      files.push_back((dir_ / f.get<std::string>()).lexically_normal());
    }
    sm.setBuildFiles(files);
  } else if (!options_.defaultBuild.empty()) {
    sm.setBuildFiles(options_.defaultBuild);
  }
  auto it = doc_.find("scene");
  if (it == doc_.end()) {
    if (sm.buildList().empty()) failWith("needs a \"scene\" or a \"build\" list");
    sm.loadNow(0);
  } else if (it->is_object()) {
    sm.loadJsonNow(*it, file_);
  } else if (it->is_string() && !fs::exists(dir_ / it->get<std::string>()) && sm.buildIndexOf(it->get<std::string>()) >= 0) {
    // A scene of the build list by its name ("Career").
    sm.loadNow(sm.buildIndexOf(it->get<std::string>()));
  } else if (it->is_string()) {
    fs::path p = (dir_ / it->get<std::string>()).lexically_normal();
    std::string key = AssetCache::keyOf(p);
    int index = -1;
    for (size_t i = 0; i < sm.buildList().size() && index < 0; ++i)
      if (AssetCache::keyOf(sm.buildList()[i].file) == key) index = static_cast<int>(i);
    sm.loadFileNow(p, index);
  } else {
    failWith("\"scene\" takes a scene file or an inline scene, found " + show(*it));
  }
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
      r.stepsRun = static_cast<int>(i + 1);
    }
    r.passed = true;
  } catch (const ScenarioFailure& f) {
    r.messages.push_back(file_.string() + ": " + step_ + ": " + f.message);
  } catch (const SceneLoadError& e) {
    r.messages.push_back(file_.string() + ": " + step_ + ": " + e.what());
  } catch (const std::exception& e) {
    r.messages.push_back(file_.string() + ": " + step_ + ": the game stopped with an error: " + e.what());
  }
  return r;
}

// ---- steps ----

void Runner::checkLoads() {
  // A load the step asked for happens now, as it would before the next frame.
  rt_->scenes().runDeferredLoads();
  auto errors = rt_->scenes().takeErrors();
  if (!errors.empty()) failWith("a scene load failed: " + errors.front());
}

void Runner::runFrames(int n) {
  for (int i = 0; i < n; ++i) {
    rt_->frame(dt_);
    checkLoads();
  }
}

void Runner::runStep(const Json& s) {
  if (!s.is_object() || s.empty()) failWith("a step is an object such as {\"frames\": 1}");
  auto takeDt = [&] {
    if (auto it = s.find("dt"); it != s.end()) {
      if (!it->is_number() || !(it->get<double>() > 0)) failWith("\"dt\" takes a number above 0");
      dt_ = it->get<float>();
    }
  };
  if (s.contains("frames")) {
    allowKeys(s, {"frames", "dt"});
    const Json& n = s["frames"];
    if (!n.is_number_integer() || n.get<long long>() < 0) failWith("\"frames\" takes a whole number, 0 or more");
    takeDt();
    runFrames(n.get<int>());
  } else if (s.contains("seconds")) {
    allowKeys(s, {"seconds", "dt"});
    const Json& n = s["seconds"];
    if (!n.is_number() || n.get<double>() < 0) failWith("\"seconds\" takes a number, 0 or more");
    takeDt();
    // Whole frames until that much frame time has passed.
    runFrames(static_cast<int>(std::ceil(n.get<double>() / dt_ - 1e-6)));
  } else if (s.contains("set")) {
    setStep(s);
  } else if (s.contains("load")) {
    allowKeys(s, {"load"});
    const Json& v = s["load"];
    if (v.is_number_integer()) rt_->scenes().loadScene(v.get<int>());
    else if (v.is_string()) rt_->scenes().loadScene(v.get<std::string>());
    else failWith("\"load\" takes a scene name or a build index");
  } else if (s.contains("press")) {
    allowKeys(s, {"press"});
    componentOf<Button>(s["press"], "Button").press();
  } else if (s.contains("toggle")) {
    allowKeys(s, {"toggle", "value"});
    const Json& v = need(s, "value");
    if (!v.is_boolean()) failWith("\"value\" takes a boolean");
    componentOf<Toggle>(s["toggle"], "Toggle").setIsOn(v.get<bool>());
  } else if (s.contains("enter")) {
    allowKeys(s, {"enter", "text"});
    const Json& t = need(s, "text");
    if (!t.is_string()) failWith("\"text\" takes a string");
    componentOf<InputField>(s["enter"], "InputField").endEdit(t.get<std::string>());
  } else if (s.contains("call")) {
    allowKeys(s, {"call", "op", "arg"});
    const Json& op = need(s, "op");
    if (!op.is_string()) failWith("\"op\" takes an operation name");
    const Json* arg = s.contains("arg") ? &s["arg"] : nullptr;
    std::string name = op.get<std::string>();
    if (name == "SetActive" && s["call"].is_string() && s["call"].get<std::string>().find('#') == std::string::npos) {
      if (!arg || !arg->is_boolean()) failWith("SetActive takes a boolean \"arg\"");
      node(s["call"]).setActive(arg->get<bool>());
      return;
    }
    Json target = s["call"];
    if (target.is_string() && !target.get<std::string>().empty() && target.get<std::string>()[0] != '/') {
      // A class-wide link (LoadingManager.instance): the component it holds.
      std::unique_ptr<Describable> holder;
      std::unique_ptr<FieldAccess> access;
      Json held = staticField(target.get<std::string>(), holder, access).write();
      if (!held.is_string()) failWith(target.get<std::string>() + " holds no link, found " + show(held));
      target = held;
    }
    Component& c = component(target, {}, name);
    try {
      invokeOperation(c, name, arg);
    } catch (const FieldError& e) {
      failWith("operation " + name + " of " + c.typeName() + ": " + e.what());
    }
  } else if (s.contains("place")) {
    allowKeys(s, {"place", "position", "rotation"});
    SceneNode& n = node(s["place"]);
    if (!s.contains("position") && !s.contains("rotation")) failWith("needs \"position\" or \"rotation\"");
    try {
      if (s.contains("position")) {
        Vec3 p;
        FieldCodec<Vec3>::read(p, s["position"], nullptr);
        n.transform().setPosition(p);
      }
      if (s.contains("rotation")) {
        Vec3 e;
        FieldCodec<Vec3>::read(e, s["rotation"], nullptr);
        n.transform().setRotation(quatFromEuler(e));
      }
    } catch (const FieldError& e) {
      failWith(e.what());
    }
  } else if (s.contains("activate")) {
    allowKeys(s, {"activate", "value"});
    const Json& v = need(s, "value");
    if (!v.is_boolean()) failWith("\"value\" takes a boolean");
    node(s["activate"]).setActive(v.get<bool>());
  } else if (s.contains("key")) {
    allowKeys(s, {"key", "held"});
    const Json& k = s["key"];
    if (!k.is_string() || k.get<std::string>().empty()) failWith("\"key\" takes a key name");
    std::string name = k.get<std::string>();
    if (auto h = s.find("held"); h != s.end()) {
      if (!h->is_boolean()) failWith("\"held\" takes a boolean");
      if (h->get<bool>()) rt_->input().pressKey(name);
      else rt_->input().releaseKey(name);
    } else {
      rt_->input().tapKey(name);
    }
  } else if (s.contains("axis")) {
    allowKeys(s, {"axis", "value"});
    const Json& v = need(s, "value");
    if (!s["axis"].is_string() || !v.is_number()) failWith("takes {\"axis\": NAME, \"value\": X}");
    rt_->input().setAxis(s["axis"].get<std::string>(), v.get<float>());
  } else if (s.contains("store")) {
    allowKeys(s, {"store"});
    writeStore(s["store"], "store");
  } else if (s.contains("delete")) {
    allowKeys(s, {"delete"});
    const Json& keys = s["delete"];
    if (!keys.is_array()) failWith("\"delete\" takes a list of keys");
    for (auto& k : keys) {
      if (!k.is_string()) failWith("\"delete\" takes a list of keys, found " + show(k));
      rt_->store().deleteKey(k.get<std::string>());
    }
  } else if (s.contains("timeScale")) {
    allowKeys(s, {"timeScale"});
    if (!s["timeScale"].is_number()) failWith("\"timeScale\" takes a number");
    rt_->setTimeScale(s["timeScale"].get<float>());
  } else if (s.contains("expect")) {
    allowKeys(s, {"expect"});
    if (!s["expect"].is_object()) failWith("\"expect\" takes an expectation object");
    expectStep(s["expect"]);
  } else {
    for (const char* k : {"touch", "drag", "adverts", "advert", "promoPopup"})
      if (s.contains(k)) return serviceStep(k, s);
    failWith("unknown step");
  }
}

void Runner::setStep(const Json& s) {
  const Json& target = s["set"];
  if (!target.is_string()) failWith("\"set\" takes a link or Type.name");
  std::string text = target.get<std::string>();
  const Json& value = need(s, "value");
  if (!text.empty() && text[0] != '/') {
    allowKeys(s, {"set", "value"});
    std::unique_ptr<Describable> holder;
    std::unique_ptr<FieldAccess> access;
    FieldAccess& f = staticField(text, holder, access);
    try {
      f.read(value, resolver_.get());
    } catch (const FieldError& e) {
      failWith(text + ": " + e.what());
    }
    return;
  }
  allowKeys(s, {"set", "field", "value"});
  const Json& field = need(s, "field");
  if (!field.is_string()) failWith("\"field\" takes a field name");
  std::string name = field.get<std::string>();
  Component& c = component(target, name);
  try {
    if (name == "enabled" && !readField(c, "enabled", value, resolver_.get())) {
      if (!value.is_boolean()) throw FieldError("expected a boolean, found " + show(value));
      c.setEnabled(value.get<bool>());
    } else {
      readField(c, name, value, resolver_.get());
    }
  } catch (const FieldError& e) {
    failWith("field " + name + " of " + c.typeName() + ": " + e.what());
  }
  c.onFieldsChanged();
}

// ---- links and values ----

SceneNode& Runner::node(const Json& link) {
  if (!link.is_string()) failWith("expected a link such as \"/Root/Child\", found " + show(link));
  std::string text = link.get<std::string>();
  std::string path = text.substr(0, text.find('#'));
  SceneNode* n = resolver_->findLive(path);
  if (!n) failWith("no node at " + path + " in scene \"" + rt_->scene().name() + "\"");
  return *n;
}

Component& Runner::component(const Json& link, std::string_view wantField, std::string_view wantOp) {
  SceneNode& n = node(link);
  std::string text = link.get<std::string>();
  size_t hash = text.find('#');
  std::string type = hash == std::string::npos ? "" : text.substr(hash + 1);
  for (auto& c : n.components()) {
    if (c->destroyPending()) continue;
    if (!type.empty()) {
      if (c->typeName() == type) return *c;
      continue;
    }
    if (!wantField.empty() && (wantField == "enabled" || writeField(*c, wantField))) return *c;
    if (!wantOp.empty() && hasOperation(*c, wantOp)) return *c;
  }
  if (!type.empty()) failWith("node " + n.path() + " has no " + type);
  if (!wantField.empty()) failWith("no component of " + n.path() + " has a field " + std::string(wantField));
  failWith("no component of " + n.path() + " has an operation " + std::string(wantOp));
}

template <class T>
T& Runner::componentOf(const Json& link, const char* typeName) {
  SceneNode& n = node(link);
  for (auto& c : n.components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending()) return *t;
  failWith("node " + n.path() + " has no " + typeName);
}

FieldAccess& Runner::staticField(const std::string& text, std::unique_ptr<Describable>& holder,
                                 std::unique_ptr<FieldAccess>& access) {
  size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
    failWith("\"" + text + "\" is neither a link (/Root/Child) nor a class-wide value (Type.name)");
  std::string type = text.substr(0, dot), name = text.substr(dot + 1);
  const TypeRegistry::Entry* e = rt_->types().find(type);
  if (!e) failWith("unknown type " + type);
  holder = e->create();
  StaticFinder f;
  f.want = name;
  f.visit(*holder);
  if (!f.found) failWith(type + " has no class-wide value " + name);
  access = std::move(f.found);
  return *access;
}

Json Runner::readComponentField(Component& c, const std::string& name) {
  if (auto v = writeField(c, name)) return *v;
  if (name == "enabled") return c.enabled();
  FieldNames names;
  names.visit(c);
  std::string list;
  for (auto& n : names.names) list += (list.empty() ? "" : ", ") + n;
  failWith(c.typeName() + " has no field " + name + " (its fields: " + (list.empty() ? "none" : list) + ")");
}

// ---- expectations ----

void Runner::expectStep(const Json& e) {
  auto want = [&](const char* key) -> const Json& { return need(e, key); };
  if (e.contains("text")) {
    allowKeys(e, {"text", "equals", "contains"});
    SceneNode& n = node(e["text"]);
    TextLabel* label = n.get<TextLabel>();
    if (!label) failWith("node " + n.path() + " has no TextLabel");
    if (e.contains("contains")) {
      if (!e["contains"].is_string()) failWith("\"contains\" takes a text");
      std::string part = e["contains"].get<std::string>();
      if (label->text.find(part) == std::string::npos)
        failWith("expected the text of " + n.path() + " to contain " + show(Json(part)) + ", found " +
                 show(Json(label->text)));
      return;
    }
    expectValue("the text of " + n.path(), Json(label->text), want("equals"));
  } else if (e.contains("active")) {
    allowKeys(e, {"active", "equals"});
    SceneNode& n = node(e["active"]);
    expectValue(n.path() + " active in the scene", Json(n.activeInHierarchy()), want("equals"));
  } else if (e.contains("exists")) {
    allowKeys(e, {"exists", "equals"});
    if (!e["exists"].is_string()) failWith("\"exists\" takes a link");
    std::string text = e["exists"].get<std::string>();
    bool found = false;
    if (SceneNode* n = resolver_->findLive(text.substr(0, text.find('#')))) {
      found = true;
      if (size_t hash = text.find('#'); hash != std::string::npos) {
        found = false;
        for (auto& c : n->components())
          if (!c->destroyPending() && c->typeName() == text.substr(hash + 1)) found = true;
      }
    }
    expectValue(text + " to exist: it", Json(found), want("equals"));
  } else if (e.contains("field")) {
    allowKeys(e, {"field", "name", "equals", "near", "tolerance"});
    const Json& name = want("name");
    if (!name.is_string()) failWith("\"name\" takes a field name");
    Component& c = component(e["field"], name.get<std::string>());
    Json found = readComponentField(c, name.get<std::string>());
    std::string what = "field " + name.get<std::string>() + " of " + c.node().path() + "#" + c.typeName();
    if (e.contains("near")) {
      Json m = {{"near", e["near"]}};
      if (e.contains("tolerance")) m["tolerance"] = e["tolerance"];
      expectValue(what, found, m);
    } else {
      expectValue(what, found, want("equals"));
    }
  } else if (e.contains("static")) {
    allowKeys(e, {"static", "equals"});
    if (!e["static"].is_string()) failWith("\"static\" takes Type.name");
    std::unique_ptr<Describable> holder;
    std::unique_ptr<FieldAccess> access;
    FieldAccess& f = staticField(e["static"].get<std::string>(), holder, access);
    expectValue(e["static"].get<std::string>(), f.write(), want("equals"));
  } else if (e.contains("store")) {
    allowKeys(e, {"store"});
    const Json& st = e["store"];
    if (!st.is_object()) failWith("\"store\" takes {\"int\": {...}, ..., \"missing\": [...]}");
    auto entries = rt_->store().entries();
    auto lookup = [&](const std::string& key) -> const PrefValue* {
      for (auto& [k, v] : entries)
        if (k == key) return &v;
      return nullptr;
    };
    auto asJson = [](const PrefValue& v) -> Json {
      if (auto* i = std::get_if<int32_t>(&v)) return *i;
      if (auto* f = std::get_if<float>(&v)) return *f;
      return std::get<std::string>(v);
    };
    auto kindOf = [](const PrefValue& v) -> std::string {
      return std::holds_alternative<int32_t>(v) ? "int" : std::holds_alternative<float>(v) ? "float" : "string";
    };
    for (auto& [kind, values] : st.items()) {
      if (kind == "missing") {
        if (!values.is_array()) failWith("\"missing\" takes a list of keys");
        for (auto& k : values) {
          if (!k.is_string()) failWith("\"missing\" takes a list of keys");
          if (const PrefValue* v = lookup(k.get<std::string>()))
            failWith("expected store key " + k.get<std::string>() + " to be missing, found " + kindOf(*v) + " " +
                     show(asJson(*v)));
        }
        continue;
      }
      if (kind != "int" && kind != "float" && kind != "string")
        failWith("unknown store kind \"" + kind + "\" (int, float, string or missing)");
      if (!values.is_object()) failWith("store \"" + kind + "\" takes an object of key to value");
      for (auto& [key, w] : values.items()) {
        const PrefValue* v = lookup(key);
        if (!v) failWith("expected store " + kind + " " + key + " to be " + describeWant(w) + ", found it missing");
        if (kindOf(*v) != kind)
          failWith("expected store " + kind + " " + key + " to be " + describeWant(w) + ", found " + kindOf(*v) +
                   " " + show(asJson(*v)));
        expectValue("store " + kind + " " + key, asJson(*v), w);
      }
    }
  } else if (e.contains("log")) {
    allowKeys(e, {"log", "count"});
    if (!e["log"].is_string()) failWith("\"log\" takes a log line");
    std::string line = e["log"].get<std::string>();
    int n = rt_->log().count(line, logStart_);
    if (e.contains("count")) {
      expectValue("the number of log lines " + show(Json(line)), Json(n), e["count"]);
    } else if (n == 0) {
      std::string last;
      const auto& lines = rt_->log().lines();
      for (size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i)
        last += "\n    " + lines[i];
      failWith("expected the log to hold " + show(Json(line)) + ", found it absent; last lines:" +
               (last.empty() ? " none" : last));
    }
  } else if (e.contains("timeScale")) {
    allowKeys(e, {"timeScale"});
    expectValue("the time scale", Json(rt_->timeScale()), e["timeScale"]);
  } else if (e.contains("scene")) {
    allowKeys(e, {"scene"});
    expectValue("the active scene", Json(rt_->scene().name()), e["scene"]);
  } else if (e.contains("buildIndex")) {
    allowKeys(e, {"buildIndex"});
    expectValue("the active scene's build index", Json(rt_->scene().buildIndex()), e["buildIndex"]);
  } else if (e.contains("quit")) {
    allowKeys(e, {"quit"});
    expectValue("a quit asked for", Json(rt_->device().quitRequested()), e["quit"]);
  } else if (e.contains("position") || e.contains("rotation") || e.contains("localRotation")) {
    const char* key = e.contains("position") ? "position" : e.contains("rotation") ? "rotation" : "localRotation";
    allowKeys(e, {key, "near", "tolerance"});
    SceneNode& n = node(e[key]);
    const Json& near = want("near");
    Vec3 w;
    try {
      FieldCodec<Vec3>::read(w, near, nullptr);
    } catch (const FieldError& err) {
      failWith(std::string("\"near\": ") + err.what());
    }
    double tol = kDefaultTolerance;
    if (e.contains("tolerance")) {
      if (!e["tolerance"].is_number()) failWith("\"tolerance\" takes a number");
      tol = e["tolerance"].get<double>();
    }
    Vec3 found;
    bool angles = std::string(key) != "position";
    if (!angles) found = n.transform().position();
    else if (std::string(key) == "rotation") found = n.transform().eulerAngles();
    else found = n.transform().localEulerAngles();
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
      // Angles compare the short way round: 359.9 is near 0.
      double d = angles ? deltaAngle(found[i], w[i]) : found[i] - w[i];
      ok = ok && std::fabs(d) <= tol;
    }
    if (!ok)
      failWith("expected the " + std::string(angles ? std::string(key) == "rotation" ? "rotation" : "local rotation"
                                                    : "position") +
               " of " + n.path() + " to be " + show(near) + " within " + show(Json(tol)) + ", found " +
               show(FieldCodec<Vec3>::write(found)));
  } else {
    for (const char* k : {"opened", "requests", "advert"})
      if (e.contains(k)) return serviceExpect(k, e);
    failWith("unknown expectation");
  }
}

// ---- the outside services and touch and drag input ----
// Without "adverts" or "promoInit" the game's own simulated services run;
// with them, controllable ones that end each advert or initialisation as
// the scenario says.

ScriptedAdService::Rewarded Runner::advertOutcome(const Json& v) {
  if (v == "complete") return ScriptedAdService::Rewarded::Complete;
  if (v == "abort") return ScriptedAdService::Rewarded::Abort;
  failWith("\"adverts\" takes \"complete\" or \"abort\", found " + show(v));
}

Vec2 Runner::readVec2(const Json& v, const char* what) {
  Vec2 out;
  try {
    FieldCodec<Vec2>::read(out, v, nullptr);
  } catch (const FieldError& e) {
    failWith(std::string("\"") + what + "\": " + e.what());
  }
  return out;
}

void Runner::serviceHeader(const std::string& key, const Json& value) {
  if (key == "adverts") {
    rt_->setService<AdService>(std::make_unique<ScriptedAdService>(advertOutcome(value)));
  } else if (key == "promoInit") {
    if (!value.is_boolean()) failWith("\"promoInit\" takes true or false, found " + show(value));
    auto promo = std::make_unique<ScriptedPromoService>(*rt_);
    promo->setInitOutcome(value.get<bool>());
    rt_->setService<PromoService>(std::move(promo));
  } else if (key == "promoServer") {
    if (!value.is_object()) failWith("\"promoServer\" takes {\"catalogue\": TEXT, \"icons\": {PATH: FILE}}");
    for (auto& [k, v] : value.items())
      if (k != "catalogue" && k != "icons") failWith("unknown \"promoServer\" key \"" + k + "\"");
    auto server = std::make_unique<PromoServer>();
    if (value.contains("catalogue")) {
      if (!value["catalogue"].is_string()) failWith("\"promoServer\" \"catalogue\" takes a text");
      server->setCatalogue(value["catalogue"].get<std::string>());
    }
    if (value.contains("icons")) {
      const Json& icons = value["icons"];
      if (!icons.is_object()) failWith("\"promoServer\" \"icons\" takes an object of path to file");
      for (auto& [path, file] : icons.items()) {
        if (path.empty() || path[0] != '/') failWith("icon path " + show(Json(path)) + " must begin with /");
        if (!file.is_string()) failWith("icon " + path + " takes a file name, found " + show(file));
        fs::path f = (dir_ / file.get<std::string>()).lexically_normal();
        std::error_code ec;
        if (!fs::is_regular_file(f, ec)) failWith("icon " + path + ": no such file " + f.string());
        server->setIcon(path, f);
      }
    }
    if (!server->start()) failWith(server->error());
    GameSettings::of(*rt_).promoServerBase = server->baseUrl();
    promoServer_ = std::move(server);
  }
}

void Runner::touchStep(const Json& t) {
  if (!t.is_object()) failWith("a touch is {\"finger\": N, \"phase\": .., \"position\": [x, y]} or with \"delta\"");
  allowKeys(t, {"finger", "phase", "position", "delta"});
  int finger = 0;
  if (t.contains("finger")) {
    if (!t["finger"].is_number_integer()) failWith("\"finger\" takes a whole number");
    finger = t["finger"].get<int>();
  }
  const Json& phase = need(t, "phase");
  Input& in = rt_->input();
  const Touch* now = nullptr;
  for (auto& x : in.touches())
    if (x.fingerId == finger) now = &x;
  auto target = [&]() -> Vec2 {
    if (t.contains("position")) return readVec2(t["position"], "position");
    if (t.contains("delta")) {
      if (!now) failWith("finger " + std::to_string(finger) + " is not on the screen to move by \"delta\"");
      return now->position + readVec2(t["delta"], "delta");
    }
    failWith("needs \"position\" or \"delta\"");
  };
  if (phase == "began") {
    if (t.contains("delta")) failWith("a touch begins at a \"position\"");
    in.beginTouch(finger, target());
  } else if (phase == "moved") {
    if (!now) failWith("finger " + std::to_string(finger) + " is not on the screen");
    in.moveTouch(finger, target());
  } else if (phase == "ended" || phase == "canceled") {
    if (!now) failWith("finger " + std::to_string(finger) + " is not on the screen");
    if (t.contains("position") || t.contains("delta")) in.moveTouch(finger, target());
    in.endTouch(finger, phase == "canceled");
  } else {
    failWith("\"phase\" takes \"began\", \"moved\", \"ended\" or \"canceled\", found " + show(phase));
  }
}

void Runner::serviceStep(const std::string& key, const Json& s) {
  if (key == "touch") {
    allowKeys(s, {"touch"});
    const Json& t = s["touch"];
    if (t.is_array()) {
      for (auto& one : t) touchStep(one);
    } else {
      touchStep(t);
    }
  } else if (key == "drag") {
    allowKeys(s, {"drag", "delta", "from"});
    SceneNode& n = node(s["drag"]);
    Vec2 delta = readVec2(need(s, "delta"), "delta");
    Vec2 from = s.contains("from") ? readVec2(s["from"], "from") : Vec2(0.f);
    if (!s.contains("from"))
      if (auto* rect = n.get<RectTransform>()) from = rect->screenPosition();
    rt_->input().drag(n, delta, from);
  } else if (key == "adverts") {
    allowKeys(s, {"adverts"});
    auto outcome = advertOutcome(s["adverts"]);
    if (auto* scripted = dynamic_cast<ScriptedAdService*>(&AdService::of(*rt_)))
      scripted->setRewardedOutcome(outcome);
    else
      rt_->setService<AdService>(std::make_unique<ScriptedAdService>(outcome));
  } else if (key == "advert") {
    // The player's close button on the advert overlay, as the window offers it.
    allowKeys(s, {"advert"});
    if (s["advert"] != "close") failWith("\"advert\" takes \"close\", found " + show(s["advert"]));
    AdService& ads = AdService::of(*rt_);
    if (!ads.overlay()) failWith("no advert is on screen to close");
    ads.closeOverlay();
  } else if (key == "promoPopup") {
    allowKeys(s, {"promoPopup"});
    const Json& v = s["promoPopup"];
    PromoService& promo = PromoService::of(*rt_);
    bool acted;
    if (v == "openApp") acted = promo.openApp();
    else if (v == "close") acted = promo.closePopup();
    else failWith("\"promoPopup\" takes \"openApp\" or \"close\", found " + show(v));
    if (!acted) failWith("no promotion popup is open");
  }
}

void Runner::serviceExpect(const std::string& key, const Json& e) {
  if (key == "advert") {
    allowKeys(e, {"advert"});
    const AdOverlay* shown = AdService::of(*rt_).overlay();
    std::string found = !shown ? "none" : shown->kind == AdOverlay::Kind::RewardedVideo ? "video" : "interstitial";
    const Json& want = e["advert"];
    if (want != "none" && want != "video" && want != "interstitial")
      failWith("\"advert\" takes \"video\", \"interstitial\" or \"none\", found " + show(want));
    if (want != found) failWith("expected the advert on screen to be " + show(want) + ", found \"" + found + "\"");
    return;
  }
  if (key == "opened") {
    allowKeys(e, {"opened"});
    if (!e["opened"].is_string()) failWith("\"opened\" takes a URL");
    std::string url = e["opened"].get<std::string>();
    const auto& urls = rt_->device().openedUrls();
    for (auto& u : urls)
      if (u == url) return;
    failWith("expected the device to have been asked to open " + show(Json(url)) + ", found " +
             show(Json(urls)));
  }
  allowKeys(e, {"requests"});
  expectValue("the number of HTTP requests sent", Json(HttpClient::of(*rt_).requestsSent()), e["requests"]);
}

}  // namespace

ScenarioResult runScenario(const Json& scenario, const fs::path& file, const ScenarioOptions& options) {
  Runner r(scenario, file, options);
  return r.run();
}

ScenarioResult runScenarioFile(const fs::path& file, const ScenarioOptions& options) {
  Json doc;
  try {
    doc = readJsonFile(file);
  } catch (const SceneLoadError& e) {
    ScenarioResult r;
    r.messages.push_back(e.what());
    return r;
  }
  Runner r(doc, file, options);
  // Messages show each step with its keys in the order they were written.
  try {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto ordered = nlohmann::ordered_json::parse(text);
    if (ordered.is_object() && ordered.contains("steps") && ordered["steps"].is_array())
      for (auto& st : ordered["steps"]) r.writtenSteps.push_back(st.dump());
  } catch (const std::exception&) {
    r.writtenSteps.clear();
  }
  return r.run();
}

}  // namespace truck
