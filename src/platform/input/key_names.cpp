/*
 * Holds the list of key names and checks written names against it. A name is folded to lower case
 * and looked up in a list built on first use; when the lookup yields nothing, a caller can ask for
 * a message that shows the accepted names.
 */
#include "platform/input/key_names.h"

#include <algorithm>

namespace truck {

namespace {

const char* const kNamed[] = {"up", "down", "left", "right", "space", "return", "enter", "escape", "backspace",
                              "tab", "insert", "delete", "home", "end", "page up", "page down", "left shift",
                              "right shift", "left ctrl", "right ctrl", "left alt", "right alt", "-", "=", "[",
                              "]", ";", "'", ",", ".", "/", "\\", "`"};

// Changes A to Z alone, whatever the locale; other bytes pass through as they are.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

const std::vector<std::string>& keyNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (char c = 'a'; c <= 'z'; ++c) v.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) v.emplace_back(1, c);
    for (int i = 1; i <= 12; ++i) v.push_back("f" + std::to_string(i));
    for (const char* n : kNamed) v.emplace_back(n);
    return v;
  }();
  return names;
}

std::string knownKeyName(std::string_view written) {
  std::string name = lowerAscii(written);
  const auto& names = keyNames();
  return std::find(names.begin(), names.end(), name) != names.end() ? name : std::string();
}

std::string unknownKeyMessage(std::string_view written) {
  // The ranges are spelled out by hand here, so a change to the loops in keyNames needs the same
  // change in this text; names in kNamed follow by themselves.
  std::string list = "a to z, 0 to 9, f1 to f12";
  for (const char* n : kNamed) list += std::string(", ") + n;
  return "no key is named \"" + std::string(written) + "\" (known keys, in any case: " + list + ")";
}

}  // namespace truck
