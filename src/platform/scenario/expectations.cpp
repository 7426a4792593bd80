/*
 * Checks one expectation of a scenario against the running game. The kind is the first known key
 * found in a fixed order; its branch limits which other keys may stand beside it, reads the live
 * value and hands it with the wanted one to expectValue. Bad input and mismatches go to failWith,
 * which the code relies on not to return: values are used right after their checks. Kinds about
 * outside services are passed to serviceExpect.
 */
#include <cmath>

#include "platform/scenario/matchers.h"
#include "platform/scenario/runner.h"
#include "platform/ui/text_label.h"

namespace truck::scenario_runner {

void Runner::expectStep(const Json& e) {
  auto want = [&](const char* key) -> const Json& { return need(e, key); };
  if (e.contains("text")) {
    allowKeys(e, {"text", "equals", "contains"}, true);
    SceneNode& n = node(e["text"]);
    TextLabel* label = n.get<TextLabel>();
    if (!label) failWith("node " + n.path() + " has no TextLabel");
    if (e.contains("contains")) {
      if (!e["contains"].is_string()) failWith("\"contains\" takes a text");
      std::string part = e["contains"].get<std::string>();
      // The match is case-sensitive and may lie anywhere in the label; an empty part matches every
      // text.
      if (label->text.find(part) == std::string::npos)
        failWith("expected the text of " + n.path() + " to contain " + show(Json(part)) + ", found " +
                 show(Json(label->text)));
      return;
    }
    expectValue("the text of " + n.path(), Json(label->text), wanted(e));
  } else if (e.contains("active")) {
    allowKeys(e, {"active", "equals"}, true);
    SceneNode& n = node(e["active"]);
    expectValue(n.path() + " active in the scene", Json(n.activeInHierarchy()), wanted(e));
  } else if (e.contains("exists")) {
    allowKeys(e, {"exists", "equals"}, true);
    if (!e["exists"].is_string()) failWith("\"exists\" takes a link");
    std::string text = e["exists"].get<std::string>();
    // A missing node leaves this false instead of failing, so a scenario can also expect that
    // something does not exist.
    bool found = false;
    // The link is a node path with an optional component type behind '#'. "A/B#TextLabel" looks up
    // "A/B" and then a TextLabel on it; without '#', find gives npos and substr keeps the whole
    // text.
    if (SceneNode* n = resolver_->findLive(text.substr(0, text.find('#')))) {
      found = true;
      if (size_t hash = text.find('#'); hash != std::string::npos) {
        // With a component named, the node alone is not enough. One already marked for destruction
        // does not count, even while it is still in the list.
        found = false;
        for (auto& c : n->components())
          if (!c->destroyPending() && c->typeName() == text.substr(hash + 1)) found = true;
      }
    }
    expectValue(text + " to exist: it", Json(found), wanted(e));
  } else if (e.contains("field")) {
    allowKeys(e, {"field", "name", "equals"}, true);
    const Json& name = want("name");
    if (!name.is_string()) failWith("\"name\" takes a field name");
    Component& c = component(e["field"], name.get<std::string>());
    Json found = readComponentField(c, name.get<std::string>());
    std::string what = "field " + name.get<std::string>() + " of " + c.node().path() + "#" + c.typeName();
    expectValue(what, found, wanted(e));
  } else if (e.contains("static")) {
    allowKeys(e, {"static", "equals"}, true);
    if (!e["static"].is_string()) failWith("\"static\" takes Type.name");
    // These are filled by staticField and may own what the returned reference points at, so they
    // have to live until f.write() is done.
    std::unique_ptr<Describable> holder;
    std::unique_ptr<FieldAccess> access;
    FieldAccess& f = staticField(e["static"].get<std::string>(), holder, access);
    expectValue(e["static"].get<std::string>(), f.write(), wanted(e));
  } else if (e.contains("store")) {
    allowKeys(e, {"store"});
    const Json& st = e["store"];
    if (!st.is_object()) failWith("\"store\" takes {\"int\": {...}, ..., \"missing\": [...]}");
    // lookup returns pointers into this local list, so it must not be changed while the branch
    // runs.
    auto entries = rt_->store().entries();
    auto lookup = [&](const std::string& key) -> const PrefValue* {
      for (auto& [k, v] : entries)
        if (k == key) return &v;
      return nullptr;
    };
    auto asJson = [](const PrefValue& v) -> Json {
      if (auto* i = std::get_if<int32_t>(&v)) return *i;
      if (auto* f = std::get_if<float>(&v)) return *f;
      // The last alternative of the variant; std::get would throw if a fourth type were added
      // without a case here.
      return std::get<std::string>(v);
    };
    auto kindOf = [](const PrefValue& v) -> std::string {
      return std::holds_alternative<int32_t>(v) ? "int" : std::holds_alternative<float>(v) ? "float" : "string";
    };
    for (auto& [kind, values] : st.items()) {
      // Holds a list of keys rather than an object of values, so it is handled before the checks
      // on kinds. A key stored under whichever kind makes it fail.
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
        // The kind is compared before the value, so a stored int 3 does not satisfy an expected
        // float 3.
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
    // Counts from logStart_ on, so lines logged before that mark do not satisfy an expectation.
    // Without "count" one occurrence is enough; "count": 0 asks for the line to be absent.
    int n = rt_->log().count(line, logStart_);
    if (e.contains("count")) {
      expectValue("the number of log lines " + show(Json(line)), Json(n), e["count"]);
    } else if (n == 0) {
      std::string last;
      const auto& lines = rt_->log().lines();
      // At most the last five lines: of 12, those at 7 to 11. With five or fewer it starts at 0,
      // as the unsigned subtraction would wrap round.
      for (size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i)
        last += "\n    " + lines[i];
      failWith("expected the log to hold " + show(Json(line)) + ", found it absent; last lines:" +
               (last.empty() ? " none" : last));
    }
  } else if (e.contains("timeScale")) {
    allowKeys(e, {"timeScale"});
    // From here to "quit" the wanted value stands under the kind's own key, so there is no
    // "equals".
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
    // Only the chosen key is allowed below, so one step checks one of the three.
    const char* key = e.contains("position") ? "position" : e.contains("rotation") ? "rotation" : "localRotation";
    allowKeys(e, {key, "near", "tolerance"});
    SceneNode& n = node(e[key]);
    const Json& near = want("near");
    Vec3 w;
    try {
      // The codec reports bad input by throwing FieldError; it is caught here so that the message
      // names "near" and goes out through failWith.
      FieldCodec<Vec3>::read(w, near, nullptr);
    } catch (const FieldError& err) {
      failWith(std::string("\"near\": ") + err.what());
    }
    // The same default serves positions in world units and angles in degrees.
    double tol = kDefaultTolerance;
    if (e.contains("tolerance")) {
      if (!e["tolerance"].is_number()) failWith("\"tolerance\" takes a number");
      tol = e["tolerance"].get<double>();
    }
    Vec3 found;
    // Angles are compared as Euler triples, axis by axis, so another triple for the same rotation
    // can still fail.
    bool angles = std::string(key) != "position";
    if (!angles) found = n.transform().position();
    else if (std::string(key) == "rotation") found = n.transform().eulerAngles();
    else found = n.transform().localEulerAngles();
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
      // Angles compare the short way round: 359.9 is near 0.
      double d = angles ? deltaAngle(found[i], w[i]) : found[i] - w[i];
      // Each axis has the whole tolerance to itself: with 0.1, differences of 0.09 on all three
      // pass, though the distance is about 0.16. A NaN compares false and so fails.
      ok = ok && std::fabs(d) <= tol;
    }
    if (!ok)
      failWith("expected the " + std::string(angles ? std::string(key) == "rotation" ? "rotation" : "local rotation"
                                                    : "position") +
               " of " + n.path() + " to be " + show(near) + " within " + show(Json(tol)) + ", found " +
               show(FieldCodec<Vec3>::write(found)));
  } else {
    // Tried last, so a step that also holds one of the kinds above does not get here.
    for (const char* k : {"opened", "requests", "advert"})
      if (e.contains(k)) return serviceExpect(k, e);
    failWith("unknown expectation");
  }
}

}  // namespace truck::scenario_runner
