// The more-apps catalogue as the promotion server sends it: a five-unit
// preamble, then package id, name and icon address of each app, every part
// ended by "<->". Lengths count UTF-16 code units, as the server's own
// clients do; text that is not UTF-8 reads as U+FFFD where it breaks.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace truck {

struct CatalogueEntry {
  std::string package;  // store package id, as sent
  std::string name;     // display name, as sent
  std::string iconUrl;  // icon address, used whole
};

// What one catalogue may hold; beyond it entries are dropped, not shown.
inline constexpr size_t kMaxCatalogueEntries = 256;
inline constexpr size_t kMaxCataloguePartUnits = 2048;  // UTF-16 units of one part

struct Catalogue {
  size_t partCount = 0;                // parts after the preamble, empty ones included
  std::vector<CatalogueEntry> entries; // one per complete group of three parts, at most kMaxCatalogueEntries
  size_t droppedEntries = 0;           // beyond the entry cap, or with a part over its cap
};

// Names and icon addresses lose their control characters (every one but
// the space); the package id stays as sent (its link encodes it). Linear in
// the length of the answer.
Catalogue parseCatalogue(std::string_view response);

// The store page of a package: "market://details?id=" and the id. Bytes
// other than letters, digits and "-._~" are percent-encoded, so a valid id
// is unchanged and no id can add to or end the link.
std::string storeLink(std::string_view package);

// A name cut to its first limit units with "." appended when it is longer,
// one trailing space dropped before the "."; never splits a character.
std::string shortenName(std::string_view name, size_t limit);

}  // namespace truck
