// UTF-8 reading shared by the device's casing and the catalogue parser.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace truck {

// One code point at s[i]; 0 bytes taken means s[i] starts no valid sequence
// (overlong forms, surrogates and values past U+10FFFF are invalid).
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp);
// Appends one code point as UTF-8.
void appendUtf8(char32_t cp, std::string& out);

}  // namespace truck
