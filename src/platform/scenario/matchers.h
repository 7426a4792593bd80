// Matchers: what may stand where a scenario expects a value. A plain value
// must equal what is found (numbers as the float fields hold them); a
// matcher object ({"min"/"max"}, {"near", "tolerance"}, {"not"}, {"oneOf"})
// states a range, a neighbourhood, a negation or a choice.
#pragma once
#include <string>
#include <string_view>

#include "platform/scene/describe.h"

namespace truck::scenario_runner {

constexpr double kDefaultTolerance = 1e-4;

// The matcher objects there are, for messages.
inline constexpr const char* kMatcherForms =
    "{\"min\": A, \"max\": B} (either or both), {\"near\": X, \"tolerance\": T} (tolerance optional), "
    "{\"not\": V} or {\"oneOf\": [V, ...]}";

// Whether k is a key of some matcher object.
bool isMatcherKey(std::string_view k);
// Whether j is a matcher object rather than a plain value.
bool isMatcher(const Json& j);
// Whether found satisfies want; throws ScenarioFailure for a malformed matcher.
bool matches(const Json& found, const Json& want);
// want in words, for a failure message ("at least 1 and at most 3").
std::string describeWant(const Json& want);

}  // namespace truck::scenario_runner
