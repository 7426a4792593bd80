// The names of the keyboard keys, as Input, scenario files and input files
// know them: lower-case letters and digits, "f1" to "f12", the arrows ("up",
// "down", "left", "right"), "space", "return", "escape", the modifiers
// ("left shift", "right ctrl", ...), and a few more. Written names are
// matched without regard to case: "E" is the key "e".
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace truck {

// Every known name, in the order a message lists them.
const std::vector<std::string>& keyNames();
// The known name of a key written in any case; empty when no key has it.
std::string knownKeyName(std::string_view written);
// Why a written name is no key's, with the known names listed.
std::string unknownKeyMessage(std::string_view written);

}  // namespace truck
