// An animation state machine's controls: named boolean parameters that the
// game flips and the scene's states follow (the front end animates them).
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "platform/scene/component.h"

namespace truck {

using AnimatorParameters = std::map<std::string, bool, std::less<>>;

template <>
struct FieldCodec<AnimatorParameters> {
  static std::string kind() { return "object of name to boolean"; }
  static void read(AnimatorParameters& v, const Json& j, LinkResolver*);
  static Json write(const AnimatorParameters& v);
  static void copy(AnimatorParameters& d, const AnimatorParameters& s, const CopyMap&) { d = s; }
};

class Animator : public Component {
 public:
  // The parameters the scene declares, with their starting values.
  AnimatorParameters parameters;

  // An undeclared parameter reads false; setting one changes nothing and
  // logs a line naming it, as the scene is missing it.
  bool getBool(std::string_view name) const;
  void setBool(std::string_view name, bool value);
  bool hasParameter(std::string_view name) const { return parameters.count(name) > 0; }

  void describe(Describer& d) override;
};

}  // namespace truck
