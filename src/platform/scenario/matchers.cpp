/*
 * Decides whether a found JSON value satisfies a wanted one, and puts the wanted one into words
 * for messages. matches first asks isMatcher whether the wanted value is a matcher object; if so
 * its shape is checked before its numbers are read, otherwise the two values are compared by kind.
 * Lists, objects, "not" and "oneOf" call matches again, so matchers may sit at any depth inside a
 * plain value. No state is kept between calls.
 */
#include "platform/scenario/matchers.h"

#include <cmath>

#include "platform/scenario/runner.h"

namespace truck::scenario_runner {

namespace {

bool isNumber(const Json& j) { return j.is_number(); }

// Both arguments must be numbers. Two integers are compared exactly, so 16777217 and 16777216
// differ although they are the same float.
bool numbersEqual(const Json& a, const Json& b) {
  if (a.is_number_integer() && b.is_number_integer()) return a.get<long long>() == b.get<long long>();
  double x = a.get<double>(), y = b.get<double>();
  // Fields hold floats: 0.1 in a file and 0.1f in a field are the same.
  return x == y || static_cast<float>(x) == static_cast<float>(y);
}

// The tolerance applies to each element by itself and its edge counts as near. Lists must have
// equal lengths and may be nested; a wanted value that is neither number nor list is near nothing.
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

// Raises ScenarioFailure for a wrong type here, since get<double>() on a text would throw a JSON
// library error instead.
void checkMatcherShape(const Json& m) {
  if (m.contains("near")) {
    if (!m["near"].is_number() && !m["near"].is_array()) failWith("\"near\" takes a number or a list of numbers");
    if (m.contains("tolerance") && !m["tolerance"].is_number()) failWith("\"tolerance\" takes a number");
  }
  for (const char* k : {"min", "max"})
    if (m.contains(k) && !m[k].is_number()) failWith(std::string("\"") + k + "\" takes a number");
  if (m.contains("oneOf") && !m["oneOf"].is_array()) failWith("\"oneOf\" takes a list");
}

}  // namespace

bool isMatcherKey(std::string_view k) {
  for (const char* key : {"min", "max", "near", "tolerance", "not", "oneOf"})
    if (k == key) return true;
  return false;
}

// Kinds of matcher object that may stand where a value is expected.
bool isMatcher(const Json& j) {
  // An empty object must be turned away first: onlyKeys would accept it, having no key to refuse.
  if (!j.is_object() || j.empty()) return false;
  auto onlyKeys = [&](std::initializer_list<const char*> keys) {
    for (auto& [k, v] : j.items()) {
      bool ok = false;
      for (auto* key : keys) ok = ok || k == key;
      if (!ok) return false;
    }
    return true;
  };
  // {"min": 1, "max": 3} is a matcher, but {"min": 1, "near": 2} and a lone {"tolerance": 1} are
  // not and count as plain objects.
  return onlyKeys({"min", "max"}) || (j.contains("near") && onlyKeys({"near", "tolerance"})) ||
         (j.size() == 1 && (j.contains("not") || j.contains("oneOf")));
}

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
    // Both bounds are inclusive: with {"min": 1, "max": 3}, 1 and 3 pass and 3.5 does not.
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
    // Equal sizes, with each wanted key present in found, mean that the two key sets are the same.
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

}  // namespace truck::scenario_runner
