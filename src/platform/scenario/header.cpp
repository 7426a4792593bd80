// The scenario's header: the runtime it makes, the store it starts from and
// the first scene it loads.
#include <set>

#include "platform/scenario/runner.h"
#include "platform/services/http_client.h"

namespace truck::scenario_runner {

// Looks the header over before a runtime is made from it. Of the values only dt_ is kept; the
// others are read again from doc_ later. It has to run before makeRuntime(), which converts the
// seed without a check of its own.
void Runner::checkHeader() {
  if (!doc_.is_object()) failWith("a scenario is a JSON object");
  static const std::set<std::string> keys = {"scene", "build", "seed", "dt", "store", "steps", "fixedStep",
                                             "locale", "adverts", "promoInit", "promoServer"};
  for (auto& [k, v] : doc_.items())
    if (!keys.count(k)) failWith("unknown header key \"" + k + "\"");
  if (doc_.contains("dt")) dt_ = frameSeconds(doc_["dt"], "dt");
  // The JSON library marks whole numbers as signed or unsigned, and a signed one is accepted if it
  // is not negative. So 7 passes, while -1 and 1.5 fail.
  if (doc_.contains("seed") && !doc_["seed"].is_number_unsigned() &&
      !(doc_["seed"].is_number_integer() && doc_["seed"].get<int64_t>() >= 0))
    failWith("\"seed\" takes a whole number from 0 to 18446744073709551615, found " + show(doc_["seed"]));
  // Called only for its check, so a bad value fails before there is a runtime; makeRuntime()
  // converts it again to use it.
  if (doc_.contains("fixedStep")) frameSeconds(doc_["fixedStep"], "fixedStep");
  // An empty list passes; a missing one does not.
  if (!doc_.contains("steps") || !doc_["steps"].is_array()) failWith("\"steps\" takes a list of steps");
}

// Builds the runtime and brings it to the scenario's starting state, ahead of the first scene. The
// types are registered here because loading a scene needs them.
void Runner::makeRuntime() {
  Runtime::Options o;
  if (doc_.contains("seed")) o.seed = doc_["seed"].get<uint64_t>();
  rt_ = options_.makeRuntime ? options_.makeRuntime(std::move(o)) : std::make_unique<Runtime>(std::move(o));
  if (options_.registerTypes) options_.registerTypes(rt_->types());
  rt_->log().setEcho(options_.echoLog);
  // Taken after the runtime is made and its types are registered, so what these steps log is not
  // counted by "log" expectations.
  logStart_ = rt_->log().total();
  resolver_ = std::make_unique<LiveResolver>(*rt_, dir_);
  // Each frame's poll finishes the requests in flight, so what a scenario
  // sees of the network never depends on timing.
  HttpClient::of(*rt_).settings().finishWithinPoll = true;

  if (auto it = doc_.find("fixedStep"); it != doc_.end()) rt_->setFixedStepOverride(frameSeconds(*it, "fixedStep"));
  if (auto it = doc_.find("locale"); it != doc_.end()) {
    if (!it->is_object()) failWith("\"locale\" takes {\"decimal\": .., \"group\": .., \"language\": ..}");
    // Starts from the device's present locale, so keys left out keep their values: {"decimal":
    // ","} changes the decimal sign alone.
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
  // Handled in this order, whatever the order in the document.
  for (const char* k : {"adverts", "promoInit", "promoServer"})
    if (doc_.contains(k)) serviceHeader(k, doc_[k]);
  if (doc_.contains("store")) writeStore(doc_["store"], "store");
  // Runs even without a "store" key, so changes made to the store by the steps above are committed
  // as well.
  rt_->store().commit();
}

// Adds to what the store holds: keys not named stay as they are. Nothing is committed here, and a
// bad entry fails with the entries before it already set.
void Runner::writeStore(const Json& j, const std::string& what) {
  if (!j.is_object()) failWith("\"" + what + "\" takes {\"int\": {...}, \"float\": {...}, \"string\": {...}}");
  PrefStore& s = rt_->store();
  for (auto& [kind, values] : j.items()) {
    if (kind != "int" && kind != "float" && kind != "string")
      failWith("unknown store kind \"" + kind + "\" (int, float or string)");
    if (!values.is_object()) failWith("store \"" + kind + "\" takes an object of key to value");
    for (auto& [key, v] : values.items()) {
      if (kind == "int") {
        // The range is checked before the cast, so 2147483648 is refused instead of turning into a
        // negative number.
        s.setInt(key, static_cast<int32_t>(wholeNumber(v, "store int " + key, INT32_MIN, INT32_MAX)));
      } else if (kind == "float") {
        s.setFloat(key, finiteFloat(v, "store float " + key));
      } else {
        if (!v.is_string()) failWith("store string " + key + " takes a string, found " + show(v));
        s.setString(key, v.get<std::string>());
      }
    }
  }
}

// Sets the build list first, because "scene" may name an entry of it and a scene file is given its
// index there. A "build" key, even an empty one, replaces the default list.
void Runner::loadFirstScene() {
  SceneManager& sm = rt_->scenes();
  if (auto it = doc_.find("build"); it != doc_.end()) {
    if (!it->is_array()) failWith("\"build\" takes a list of scene files");
    std::vector<fs::path> files;
    for (auto& f : *it) {
      if (!f.is_string()) failWith("\"build\" takes a list of scene files, found " + show(f));
      // Paths count from dir_, and the dots are folded: with dir_ "tests", "../scenes/a.json"
      // becomes "scenes/a.json".
      files.push_back((dir_ / f.get<std::string>()).lexically_normal());
    }
    sm.setBuildFiles(files);
  } else if (!options_.defaultBuild.empty()) {
    sm.setBuildFiles(options_.defaultBuild);
  }
  // Without "scene" the first entry of the build list is loaded. A string is taken as a build name
  // only if no such file exists under dir_, so a file wins over a scene of the same name.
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
    // Both sides are compared by their cache key, not by the path as written.
    std::string key = AssetCache::keyOf(p);
    // Stays -1 for a file outside the build list. The loop stops at the first match, so the third
    // entry gives 2, and a later duplicate is ignored.
    int index = -1;
    for (size_t i = 0; i < sm.buildList().size() && index < 0; ++i)
      if (AssetCache::keyOf(sm.buildList()[i].file) == key) index = static_cast<int>(i);
    sm.loadFileNow(p, index);
  } else {
    failWith("\"scene\" takes a scene file or an inline scene, found " + show(*it));
  }
}

}  // namespace truck::scenario_runner
