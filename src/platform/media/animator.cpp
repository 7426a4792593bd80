/*
 * Converts the parameter map to and from JSON and looks names up in it. Lookups go through find,
 * so asking for or setting a missing name adds no entry.
 */
#include "platform/media/animator.h"

#include "platform/scene/runtime.h"
#include "platform/scene/scene_node.h"

namespace truck {

void FieldCodec<AnimatorParameters>::read(AnimatorParameters& v, const Json& j, LinkResolver*) {
  if (!j.is_object()) throw FieldError("expected an object of name to boolean, found " + briefJson(j));
  // Filled apart from v, so a bad value halfway through throws and leaves the old parameters
  // whole.
  AnimatorParameters out;
  for (auto& [name, value] : j.items()) {
    if (!value.is_boolean()) throw FieldError("parameter " + name + ": expected a boolean, found " + briefJson(value));
    out[name] = value.get<bool>();
  }
  v = std::move(out);
}

Json FieldCodec<AnimatorParameters>::write(const AnimatorParameters& v) {
  Json o = Json::object();
  for (auto& [name, value] : v) o[name] = value;
  return o;
}

bool Animator::getBool(std::string_view name) const {
  auto it = parameters.find(name);
  return it != parameters.end() && it->second;
}

void Animator::setBool(std::string_view name, bool value) {
  auto it = parameters.find(name);
  if (it == parameters.end()) {
    // An animator outside a scene ignores the call without a log line.
    if (node().scene()) runtime().log().line("Animator " + node().path() + ": no parameter " + std::string(name));
    return;
  }
  it->second = value;
}

void Animator::describe(Describer& d) { d.field("parameters", parameters); }

}  // namespace truck
