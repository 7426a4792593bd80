// Any bytes as the promotion server's catalogue answer: the parser, store
// links and shortened names must hold their promises on hostile text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "promo/catalogue.h"

namespace {

// Ends the process with abort() so the fuzzer records the current input as a crash; the message
// tells which promise broke.
void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "catalogue_fuzz: %s\n", what);
  std::abort();
}

// Strict UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool validUtf8(std::string_view s) {
  // At the top of each pass i stands on the first byte of a character, because the step at the end
  // skips the whole sequence just checked.
  for (size_t i = 0; i < s.size();) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    // The bounds test comes before the read, so a sequence cut off at the end of the text is
    // refused instead of read past.
    auto cont = [&](size_t k) { return i + k < s.size() && (b(k) & 0xC0) == 0x80; };
    unsigned char c = b(0);
    // Lead bytes that can never start a valid character give length 0: stray continuation bytes 80
    // to BF, C0 and C1 (overlong only), and F5 upwards (past U+10FFFF).
    size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0) return false;
    for (size_t k = 1; k < n; ++k)
      if (!cont(k)) return false;
    // The second byte decides the edge cases: E0 9F would be an overlong form of a value below
    // U+0800, and ED A0 begins the surrogates at U+D800.
    if (n == 3 && ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) >= 0xA0))) return false;
    // Likewise F0 8F would stay below U+10000, and F4 90 would be U+110000, one past the last code
    // point.
    if (n == 4 && ((c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) >= 0x90))) return false;
    i += n;
  }
  return true;
}

// Counts UTF-16 units without decoding, so the text must already be valid UTF-8. One ASCII letter
// and one four-byte character give 1 + 2 = 3.
size_t utf16Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
    if ((c & 0xF8) == 0xF0) ++n;  // a four-byte character is a pair
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  truck::Catalogue cat = truck::parseCatalogue(text);
  check(cat.partCount >= 1, "no parts counted");
  // Integer division drops an unfinished group: 7 parts make 2 groups, and kept and dropped
  // entries together must come to 2.
  check(cat.entries.size() + cat.droppedEntries == cat.partCount / 3, "entries are not the complete groups of three");
  check(cat.entries.size() <= truck::kMaxCatalogueEntries, "more entries than the cap");
  // Removing control characters may join "<" and "->" in a name: such a
  // catalogue cannot be written out again as it reads.
  bool rewritable = cat.droppedEntries == 0;

  // Written out again with a plain preamble, the entries read back the same.
  std::string again = "12345";
  for (const truck::CatalogueEntry& e : cat.entries) {
    for (const std::string* part : {&e.package, &e.name, &e.iconUrl}) {
      check(validUtf8(*part), "a part is not valid UTF-8");
      if (part == &e.package) check(part->find("<->") == std::string::npos, "a package holds the separator");
      else rewritable = rewritable && part->find("<->") == std::string::npos;
      if (part != &e.package)
        for (size_t i = 0; i < part->size(); ++i) {
          auto c = static_cast<unsigned char>((*part)[i]);
          // U+0080 to U+009F are written C2 80 to C2 9F. Only the upper bound needs testing, since
          // the part has already passed validUtf8().
          bool c1 = c == 0xC2 && i + 1 < part->size() && static_cast<unsigned char>((*part)[i + 1]) <= 0x9F;
          check(c >= 0x20 && c != 0x7F && !c1, "a name or icon address keeps a control character");
        }
      again += *part;
      again += "<->";
    }

    std::string link = truck::storeLink(e.package);
    constexpr std::string_view prefix = "market://details?id=";
    check(link.compare(0, prefix.size(), prefix) == 0, "a store link lost its prefix");
    for (size_t i = prefix.size(); i < link.size(); ++i) {
      char c = link[i];
      bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '.' || c == '_' || c == '~' || c == '%';
      check(plain, "a store link carries a byte that could add to or end it");
    }

    for (size_t limit : {0, 1, 4, 12, 40}) {
      std::string shortName = truck::shortenName(e.name, limit);
      check(validUtf8(shortName), "a shortened name is not valid UTF-8");
      // An empty name has length 0 and so must come back unchanged even at limit 0, where any
      // other name must still end in a dot.
      if (utf16Length(e.name) <= limit) check(shortName == e.name, "a short enough name was changed");
      else check(!shortName.empty() && shortName.back() == '.', "a cut name does not end with '.'");
    }
  }
  if (!rewritable) return 0;
  truck::Catalogue back = truck::parseCatalogue(again);
  // The counts must match before the loop, which indexes both lists by the size of one.
  check(back.entries.size() == cat.entries.size(), "written-out entries read back as another number");
  for (size_t i = 0; i < back.entries.size(); ++i)
    check(back.entries[i].package == cat.entries[i].package && back.entries[i].name == cat.entries[i].name &&
              back.entries[i].iconUrl == cat.entries[i].iconUrl,
          "written-out entries read back differently");
  return 0;
}
