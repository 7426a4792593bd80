#include "platform/core/device.h"

#include "platform/core/utf8.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstring>

extern char** environ;

namespace truck {

namespace {

// Room for every digit of a double on the stack: formatting a number that
// changes every frame allocates nothing.
class DigitText {
 public:
  bool empty() const { return n_ == 0; }
  size_t size() const { return n_; }
  char back() const { return s_[n_ - 1]; }
  void pop_back() { --n_; }
  char& operator[](size_t i) { return s_[i]; }
  char operator[](size_t i) const { return s_[i]; }
  void resize(size_t n) { n_ = n; }  // only ever shrinks
  void reserve(size_t) {}
  std::string_view view() const { return {s_, n_}; }
  void insertFront(char c) {
    std::memmove(s_ + 1, s_, n_++);
    s_[0] = c;
  }
  DigitText& operator+=(char c) {
    s_[n_++] = c;
    return *this;
  }
  void append(std::string_view v) {
    std::memcpy(s_ + n_, v.data(), v.size());
    n_ += v.size();
  }

 private:
  char s_[800];
  size_t n_ = 0;
};

// A non-negative number as decimal digits: value = 0.d1d2d3... x 10^point.
struct Digits {
  DigitText d;  // no leading or trailing zeros; empty for zero
  int point = 0;
};

void trimZeros(Digits& x) {
  while (!x.d.empty() && x.d.back() == '0') x.d.pop_back();
  if (x.d.empty()) x.point = 0;
}

// Every digit of a finite v > 0 in scientific form: rounding halves away
// from zero must see the exact value, not one already rounded. v has q binary
// fraction digits, so its expansion ends q decimal places after the point.
int exactPrecision(double v) {
  int exp;
  double f = std::frexp(v, &exp);
  auto mantissa = static_cast<uint64_t>(std::ldexp(f, 53));
  int q = std::max(0, 53 - exp - std::countr_zero(mantissa));
  int e10 = static_cast<int>(std::floor(std::log10(v)));
  return std::clamp(e10 + q + 1, 0, 767);  // one spare digit covers log10's error
}

Digits exactDigits(double v) {
  Digits x;
  if (v == 0) return x;
  char buf[800];
#ifdef __EMSCRIPTEN__
  // This libc++ has no floating-point to_chars; the C library's printf
  // writes exact digits too, and no locale is ever set.
  int n = std::snprintf(buf, sizeof buf, "%.*e", exactPrecision(v), v);
  std::string_view s(buf, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
#else
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, exactPrecision(v));
  std::string_view s(buf, static_cast<size_t>(r.ptr - buf));  // "d.ddd...e+XX"
#endif
  size_t e = s.find('e');
  x.d.reserve(e);
  x.d += s[0];
  x.d.append(s.substr(2, e - 2));
  std::string_view ex = s.substr(e + 1);
  bool negExp = ex.front() == '-';
  int exp = 0;
  std::from_chars(ex.data() + 1, ex.data() + ex.size(), exp);
  x.point = (negExp ? -exp : exp) + 1;
  trimZeros(x);
  return x;
}

// Keeps the first `keep` digits, rounding half away from zero.
void roundAt(Digits& x, int keep) {
  if (static_cast<int>(x.d.size()) <= keep) return;
  if (keep < 0) {
    x = {};
    return;
  }
  bool up = x.d[static_cast<size_t>(keep)] >= '5';
  x.d.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && x.d[static_cast<size_t>(i)] == '9') x.d[static_cast<size_t>(i--)] = '0';
    if (i < 0) {
      x.d.insertFront('1');
      ++x.point;
    } else {
      ++x.d[static_cast<size_t>(i)];
    }
  }
  trimZeros(x);
}

// Appends the digits with that many decimals to out.
void fixedText(const Digits& x, int decimals, const std::string& dec, const std::string& group, std::string& out) {
  size_t whole = x.point <= 0 ? 1 : static_cast<size_t>(x.point);
  auto digit = [&](size_t i) {
    return x.point <= 0 ? '0' : i < x.d.size() ? x.d[i] : '0';
  };
  for (size_t i = 0; i < whole; ++i) {
    if (!group.empty() && i > 0 && (whole - i) % 3 == 0) out += group;
    out += digit(i);
  }
  if (decimals > 0) {
    out += dec;
    for (int i = 0; i < decimals; ++i) {
      int idx = x.point + i;
      out += idx >= 0 && idx < static_cast<int>(x.d.size()) ? x.d[static_cast<size_t>(idx)] : '0';
    }
  }
}

// The words shown for a number that has no digits.
bool nonFinite(double v, std::string& out) {
  if (std::isnan(v)) out = "NaN";
  else if (std::isinf(v)) out = v < 0 ? "-Infinity" : "Infinity";
  else return false;
  return true;
}

// The first `count` digits of a finite v > 0 as exactDigits has them (all
// of them when there are fewer), by integer sums, when v is a whole number
// of 2^-60ths below 2^53, as every float of a size shown on screen is.
// False for any other v.
bool leadingDigits(double v, int count, Digits& x) {
  int exp;
  double f = std::frexp(v, &exp);
  auto m = static_cast<uint64_t>(std::ldexp(f, 53));  // v = m / 2^shift, exactly
  int shift = 53 - exp;
  if (shift < 0 || shift > 60) return false;
  uint64_t whole = m >> shift;
  uint64_t frac = m & ((uint64_t(1) << shift) - 1);  // frac * 10 stays below 2^64
  int have = 0;
  x.point = 0;
  if (whole) {
    char buf[24]{};  // zeroed only for GCC, which cannot see to_chars fill it
    auto r = std::to_chars(buf, buf + sizeof buf, whole);
    x.d.append(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
    have = x.point = static_cast<int>(r.ptr - buf);
  }
  while (frac && have < count) {
    frac *= 10;
    auto digit = static_cast<char>('0' + (frac >> shift));
    frac &= (uint64_t(1) << shift) - 1;
    if (have == 0 && digit == '0') {
      --x.point;
      continue;
    }
    x.d += digit;
    ++have;
  }
  trimZeros(x);
  return true;
}

// exactDigits(v) rounded to sig digits: the rounding reads no digit past
// index sig, so the leading ones are enough.
Digits roundedDigits(double v, int sig) {
  Digits x;
  if (v == 0 || !leadingDigits(v, sig + 1, x)) x = exactDigits(v);
  roundAt(x, sig);
  return x;
}

// Rounded first to the type's significant digits, then to the decimals; a
// result that rounds to zero carries no minus sign.
// Into out, which keeps its room.
void formatRounded(std::string& out, double v, int sig, int decimals, const Locale& loc, bool grouped) {
  out.clear();
  if (nonFinite(v, out)) return;
  decimals = std::clamp(decimals, 0, 99);
  Digits x = roundedDigits(std::fabs(v), sig);
  roundAt(x, x.point + decimals);
  if (std::signbit(v) && !x.d.empty()) out += '-';
  static const std::string none;
  fixedText(x, decimals, loc.decimal, grouped ? loc.group : none, out);
}

std::string formatRounded(double v, int sig, int decimals, const Locale& loc, bool grouped) {
  std::string out;
  formatRounded(out, v, sig, decimals, loc, grouped);
  return out;
}

constexpr int kDoubleDigits = 15;
constexpr int kFloatDigits = 7;

bool turkic(std::string_view lang) {
  std::string l;
  for (char c : lang.substr(0, 2)) l += static_cast<char>(c | 0x20);
  bool whole = lang.size() == 2 || (lang.size() > 2 && (lang[2] == '-' || lang[2] == '_'));
  return whole && (l == "tr" || l == "az");
}



// Upper case of ASCII, Latin-1 and Latin Extended-A letters; others unchanged.
char32_t upper(char32_t cp, bool turkicI) {
  if (cp >= 'a' && cp <= 'z') return turkicI && cp == 'i' ? 0x130 : cp - 32;
  if (cp < 0x80) return cp;
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  if (cp == 0xFF) return 0x178;
  if (cp >= 0x100 && cp <= 0x17F) {
    if (cp == 0x131) return 'I';  // dotless i
    if (cp == 0x17F) return 'S';  // long s
    // Pairs of capital then small letter, starting on an even code point ...
    bool evenPairs = cp <= 0x12F || (cp >= 0x132 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177);
    if (evenPairs && (cp & 1)) return cp - 1;
    // ... or on an odd one.
    bool oddPairs = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    if (oddPairs && !(cp & 1)) return cp - 1;
  }
  return cp;
}

}  // namespace

bool isWebUrl(std::string_view url) {
  auto startsNoCase = [&](std::string_view prefix) {
    if (url.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if ((url[i] | 0x20) != prefix[i]) return false;
    return true;
  };
  if (!startsNoCase("http://") && !startsNoCase("https://")) return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
  });
}

Device::~Device() { reapOpeners(); }

std::string Device::formatInt(int64_t v) const {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string Device::formatN0(double v) const { return formatRounded(v, kDoubleDigits, 0, locale_, true); }

std::string Device::formatFixed(double v, int decimals) const {
  return formatRounded(v, kDoubleDigits, decimals, locale_, false);
}

std::string Device::formatFixed(float v, int decimals) const {
  return formatRounded(v, kFloatDigits, decimals, locale_, false);
}

void Device::formatFixedInto(std::string& out, double v, int decimals) const {
  formatRounded(out, v, kDoubleDigits, decimals, locale_, false);
}

void Device::formatFixedInto(std::string& out, float v, int decimals) const {
  formatRounded(out, v, kFloatDigits, decimals, locale_, false);
}

std::string Device::formatGeneral(float v) const {
  std::string word;
  if (nonFinite(v, word)) return word;
  Digits x = roundedDigits(std::fabs(static_cast<double>(v)), kFloatDigits);
  if (x.d.empty()) return "0";
  std::string out = std::signbit(v) ? "-" : "";
  int exp = x.point - 1;
  if (exp > -5 && exp < kFloatDigits) {
    fixedText(x, std::max(0, static_cast<int>(x.d.size()) - x.point), locale_.decimal, {}, out);
    return out;
  }
  out += x.d[0];
  if (x.d.size() > 1) {
    out += locale_.decimal;
    out.append(x.d.view().substr(1));
  }
  out += exp < 0 ? "E-" : "E+";
  int a = std::abs(exp);
  if (a < 10) out += '0';
  out += std::to_string(a);
  return out;
}

std::string Device::toUpper(std::string_view text) const {
  bool turkicI = turkic(locale_.language);
  std::string out;
  out.reserve(text.size() + 4);
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    size_t n = decodeUtf8(text, i, cp);
    if (n == 0) {  // not UTF-8: the byte passes through as it is
      out += text[i++];
      continue;
    }
    char32_t u = upper(cp, turkicI);
    if (u == cp)
      out.append(text.substr(i, n));
    else
      appendUtf8(u, out);
    i += n;
  }
  return out;
}

bool Device::openUrl(const std::string& url) {
  opened_.push_back(url);
  reapOpeners();
  if (!isWebUrl(url)) return false;
#ifdef __EMSCRIPTEN__
  // No programs to start in a browser: the page's own device opens tabs.
  return false;
#else
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The opener starts with no blocked or ignored signals inherited from the game.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string prog = "xdg-open";
  std::string arg = url;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, prog.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  openers_.push_back(pid);
  return true;
#endif
}

void Device::reapOpeners() {
  std::erase_if(openers_, [](int pid) {
    int status;
    pid_t r = waitpid(pid, &status, WNOHANG);
    return r != 0;  // exited, or no longer ours to wait for
  });
}

}  // namespace truck
