#include "promo/catalogue.h"

#include "platform/core/utf8.h"

namespace truck {

namespace {

constexpr size_t kPreambleUnits = 5;
constexpr std::u16string_view kSeparator = u"<->";
constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }


// The bytes at s[i] that begin a sequence but break off: read as one U+FFFD,
// as decoders do for a maximal broken subpart.
size_t brokenLength(std::string_view s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  size_t need = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
  unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
  unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
  size_t k = 1;
  for (; k <= need && i + k < s.size(); ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
  }
  return k;
}

std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t n = decodeUtf8(s, i, cp);
    if (n == 0) {
      out += kReplacement;
      i += brokenLength(s, i);
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += n;
  }
  return out;
}


// A half of a pair left alone (a preamble that ends inside a character)
// becomes U+FFFD, so every part is valid UTF-8.
std::string toUtf8(std::u16string_view u) {
  std::string out;
  out.reserve(u.size());
  for (size_t i = 0; i < u.size(); ++i) {
    char16_t c = u[i];
    if (isHighSurrogate(c) && i + 1 < u.size() && isLowSurrogate(u[i + 1])) {
      appendUtf8(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u[i + 1]) - 0xDC00), out);
      ++i;
    } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
      appendUtf8(kReplacement, out);
    } else {
      appendUtf8(c, out);
    }
  }
  return out;
}

// Control characters (C0, DEL, C1) would move a terminal's cursor or
// break a line of the panel: removed.
std::u16string_view withoutControls(std::u16string_view part, std::u16string& buffer) {
  auto isControl = [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); };
  size_t i = 0;
  while (i < part.size() && !isControl(part[i])) ++i;
  if (i == part.size()) return part;
  buffer.assign(part.substr(0, i));
  for (; i < part.size(); ++i)
    if (!isControl(part[i])) buffer += part[i];
  return buffer;
}

}  // namespace

Catalogue parseCatalogue(std::string_view response) {
  std::u16string text = toUtf16(response);
  std::u16string_view rest = text;
  rest = rest.size() > kPreambleUnits ? rest.substr(kPreambleUnits) : std::u16string_view();

  Catalogue c;
  // One pass, keeping only the parts of entries that will be shown.
  std::u16string_view group[3];
  size_t inGroup = 0;
  std::u16string name, icon;
  auto take = [&](std::u16string_view part) {
    ++c.partCount;
    group[inGroup++] = part;
    if (inGroup < 3) return;
    inGroup = 0;
    bool tooLong = false;
    for (auto& g : group) tooLong = tooLong || g.size() > kMaxCataloguePartUnits;
    if (tooLong || c.entries.size() >= kMaxCatalogueEntries) {
      ++c.droppedEntries;
      return;
    }
    c.entries.push_back({toUtf8(group[0]), toUtf8(withoutControls(group[1], name)), toUtf8(withoutControls(group[2], icon))});
  };
  for (size_t from = 0;;) {
    size_t at = rest.find(kSeparator, from);
    if (at == std::u16string_view::npos) {
      take(rest.substr(from));
      break;
    }
    take(rest.substr(from, at - from));
    from = at + kSeparator.size();
  }
  return c;
}

std::string storeLink(std::string_view package) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string link = "market://details?id=";
  for (unsigned char c : package) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~';
    if (plain) {
      link += static_cast<char>(c);
    } else {
      link += '%';
      link += hex[c >> 4];
      link += hex[c & 15];
    }
  }
  return link;
}

std::string shortenName(std::string_view name, size_t limit) {
  std::u16string u = toUtf16(name);
  if (u.size() <= limit) return std::string(name);
  u.resize(limit);
  // Half a character would show as a broken glyph: keep it whole or not at all.
  if (!u.empty() && isHighSurrogate(u.back())) u.pop_back();
  if (!u.empty() && u.back() == u' ') u.pop_back();
  return toUtf8(u) + ".";
}

}  // namespace truck
