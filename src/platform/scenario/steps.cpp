/*
 * Carries out single scenario steps. runStep picks the kind of step by its key, refuses stray keys
 * and bad values, then acts on the runtime, a node or a component, or passes the step to setStep,
 * expectStep or serviceStep. Here frames run only for "frames" and "seconds", through runFrames;
 * the other kinds act at once between frames. The frame length dt_ is shared state that lasts from
 * step to step, and mistakes leave as ScenarioFailure for run to report.
 */
#include <cmath>

#include "platform/input/key_names.h"
#include "platform/scenario/runner.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/toggle.h"

namespace truck::scenario_runner {

void Runner::checkLoads() {
  // A load the step asked for happens now, as it would before the next frame.
  rt_->scenes().runDeferredLoads();
  // Taking the errors after the deferred loads means that a failure of a load just run is caught
  // here. Only the first one is named.
  auto errors = rt_->scenes().takeErrors();
  if (!errors.empty()) failWith("a scene load failed: " + errors.front());
}

float frameSeconds(const Json& j, const std::string& what) {
  // Written as the negation of "within range" so that NaN, which fails every comparison, is
  // refused too.
  if (!j.is_number() || !(j.get<double>() >= kMinFixedStep && j.get<double>() <= kMaxFixedStep))
    failWith("\"" + what + "\" takes seconds from " + fmtSeconds(kMinFixedStep) + " to " + fmtSeconds(kMaxFixedStep) +
             ", found " + show(j));
  return j.get<float>();
}

int64_t wholeNumber(const Json& j, const std::string& what, int64_t lo, int64_t hi) {
  // A number written as 2.0 is stored as a float in JSON and is refused, although its value is
  // whole.
  bool whole = j.is_number_integer() || j.is_number_unsigned();
  if (!whole) failWith("\"" + what + "\" takes a whole number, found " + show(j));
  // Unsigned values are compared as unsigned: read as int64_t, 18446744073709551615 would turn
  // into -1 and be measured as a negative number.
  bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= static_cast<uint64_t>(hi)
                                     : j.get<int64_t>() >= lo && j.get<int64_t>() <= hi;
  if (!fits)
    failWith("\"" + what + "\" takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
             ", found " + show(j));
  return j.is_number_unsigned() ? static_cast<int64_t>(j.get<uint64_t>()) : j.get<int64_t>();
}

float finiteFloat(const Json& j, const std::string& what) {
  // Tested after conversion to float: 1e39 is finite as a double but becomes infinity as a float,
  // so it is refused.
  if (!j.is_number() || !std::isfinite(j.get<float>())) failWith("\"" + what + "\" takes a number, found " + show(j));
  return j.get<float>();
}

void Runner::runFrames(int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    // Measured against the runtime's total, not this step's n, so splitting a run over many steps
    // does not get past it. With a limit of 100, a frame is refused once the count has reached
    // 100.
    if (options_.maxFrames > 0 && rt_->frameCount() >= options_.maxFrames)
      failWith("the scenario ran more than " + std::to_string(options_.maxFrames) + " frames");
    rt_->frame(dt_);
    // Checked after each frame so that a failed load stops the run there and later frames do not
    // go on without the scene.
    checkLoads();
  }
}

// The first key found in the order below decides the kind of step. A second action key is then
// refused by allowKeys: {"frames": 1, "press": "/A"} is a "frames" step with an unknown key
// "press".
void Runner::runStep(const Json& s) {
  if (!s.is_object() || s.empty()) failWith("a step is an object such as {\"frames\": 1}");
  // A "dt" given once stays in force for later steps until another replaces it.
  auto takeDt = [&] {
    if (auto it = s.find("dt"); it != s.end()) dt_ = frameSeconds(*it, "dt");
  };
  if (s.contains("frames")) {
    allowKeys(s, {"frames", "dt"});
    int64_t n = wholeNumber(s["frames"], "frames", 0, INT32_MAX);
    takeDt();
    runFrames(n);
  } else if (s.contains("seconds")) {
    allowKeys(s, {"seconds", "dt"});
    const Json& n = s["seconds"];
    // Must come before the division, so that the count uses this step's own frame length. At 1/60
    // s, 0.51 seconds is 30.6 frames and rounds up to 31. The 1e-6 absorbs rounding noise: 0.1
    // over a float 0.02 is slightly above 5 and would otherwise give 6.
    takeDt();
    // Whole frames until that much frame time has passed.
    double frames = n.is_number() ? std::ceil(n.get<double>() / dt_ - 1e-6) : -1;
    // A non-number is turned away by the first test, before get<double>() could throw. The negated
    // comparisons also refuse NaN, and the upper bound keeps the cast to int64_t in range.
    if (!n.is_number() || !(n.get<double>() >= 0) || !(frames <= INT32_MAX))
      failWith("\"seconds\" takes a number from 0 to " + fmtSeconds(INT32_MAX * double(dt_)) + " (" +
               std::to_string(INT32_MAX) + " frames of " + fmtSeconds(dt_) + " s), found " + show(n));
    runFrames(static_cast<int64_t>(frames));
  } else if (s.contains("set")) {
    setStep(s);
  } else if (s.contains("load")) {
    allowKeys(s, {"load"});
    const Json& v = s["load"];
    if (v.is_number()) rt_->scenes().loadScene(static_cast<int>(wholeNumber(v, "load", 0, INT32_MAX)));
    else if (v.is_string()) rt_->scenes().loadScene(v.get<std::string>());
    else failWith("\"load\" takes a scene name or a build index");
  } else if (s.contains("press")) {
    allowKeys(s, {"press"});
    // componentOf uses just the node part of the link and finds the component by its C++ type, so
    // a "#Type" after the path has no effect.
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
    // A plain node link with SetActive switches the node itself, so it is handled before a
    // component is looked for. With a '#' in the link, the operation is sought on that component.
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
      // write() gives the field's value as JSON of its own, so the link remains usable after
      // holder and access are gone.
      Json held = staticField(target.get<std::string>(), holder, access).write();
      if (!held.is_string()) failWith(target.get<std::string>() + " holds no link, found " + show(held));
      target = held;
    }
    // Without a "#Type" this is the first component on the node that has the operation.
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
      // Position is applied before rotation is read, so a bad rotation ends the scenario with the
      // node already moved.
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
    // An empty result is the sign of an unknown name; the name returned, not the text as written,
    // goes to the input.
    std::string name = knownKeyName(k.get<std::string>());
    if (name.empty()) failWith(unknownKeyMessage(k.get<std::string>()));
    // "held": true presses the key and "held": false releases it, so a hold can span several
    // steps; without "held" the key is tapped.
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
    rt_->input().setAxis(s["axis"].get<std::string>(), finiteFloat(v, "value"));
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
    rt_->setTimeScale(finiteFloat(s["timeScale"], "timeScale"));
  } else if (s.contains("expect")) {
    allowKeys(s, {"expect"});
    if (!s["expect"].is_object()) failWith("\"expect\" takes an expectation object");
    expectStep(s["expect"]);
  } else {
    // These kinds are tried last and passed on whole; serviceStep checks their keys itself.
    for (const char* k : {"touch", "drag", "adverts", "advert", "promoPopup"})
      if (s.contains(k)) return serviceStep(k, s);
    failWith("unknown step");
  }
}

// Text that does not begin with '/' is Type.name and takes no "field"; a link needs "field" to say
// what to set on the component.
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
      // The value goes in through a temporary instance, yet it outlasts that instance because the
      // field belongs to the class.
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
    // A described field called "enabled" is tried first; when readField reports that there is
    // none, the component's own switch is set instead.
    if (name == "enabled" && !readField(c, "enabled", value, resolver_.get())) {
      if (!value.is_boolean()) throw FieldError("expected a boolean, found " + show(value));
      c.setEnabled(value.get<bool>());
    } else {
      readField(c, name, value, resolver_.get());
    }
  } catch (const FieldError& e) {
    failWith("field " + name + " of " + c.typeName() + ": " + e.what());
  }
  // Called after the value is in place, for the switch as well as for fields, so the component can
  // react to it; a refused value does not get this far.
  c.onFieldsChanged();
}

}  // namespace truck::scenario_runner
