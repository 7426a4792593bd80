// Reading authored and outside JSON within limits: only regular files, a
// size cap checked before reading, a nesting cap checked while parsing (so
// nothing recursive ever meets a hostile depth), and duplicate keys refused.
#pragma once
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace truck {

// Generous for any real file; what lies beyond is refused, never half-read.
inline constexpr uint64_t kMaxInputFileBytes = 64ull << 20;
inline constexpr int kMaxJsonDepth = 600;

// A file that is not a regular file, too large, unreadable or bad JSON.
// The message begins with what the caller names (usually the file).
class InputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole of a regular file of at most maxBytes. Devices, FIFOs, folders
// and larger files are refused before a byte is read. Messages start with
// the file's name.
std::string readInputFile(const std::filesystem::path& file, uint64_t maxBytes = kMaxInputFileBytes);

// JSON text with objects and lists nested at most maxDepth deep and no key
// twice in one object. Throws InputFileError "<what>: <reason>"; syntax
// errors read "<what>: malformed JSON: ...".
nlohmann::json parseJsonText(std::string_view text, const std::string& what, int maxDepth = kMaxJsonDepth);
nlohmann::ordered_json parseOrderedJsonText(std::string_view text, const std::string& what,
                                            int maxDepth = kMaxJsonDepth);

// The string under one key of a top-level object, the text read only as
// far as that key's value (a scene's name without parsing the scene). Empty
// when the text is no object or the key is missing or holds no string; text
// malformed before the value throws as parseJsonText does, and what lies
// beyond it is not checked.
std::optional<std::string> peekTopLevelString(std::string_view text, std::string_view key, const std::string& what,
                                              int maxDepth = kMaxJsonDepth);

// Both: a file read and parsed within the limits, messages naming it.
nlohmann::json readJsonInput(const std::filesystem::path& file, uint64_t maxBytes = kMaxInputFileBytes);

// A value as JSON text for an error message, cut short: a long string or a
// large or deep structure shows its beginning and "...", so the message
// stays small and building it never walks the whole value.
std::string briefJson(const nlohmann::json& j);
std::string briefJson(const nlohmann::ordered_json& j);

}  // namespace truck
