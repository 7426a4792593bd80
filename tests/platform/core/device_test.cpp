/*
 * Checks how a Device turns numbers into text, upper-cases text and hands web addresses to the
 * desktop's opener. The formatting and upper-casing tests set a locale where it matters and
 * compare against tables. Fixed decimals are also compared, over many thousands of values, with a
 * slow second implementation that rounds from every printed digit. The opener tests put a script
 * of their own first on PATH and read back the arguments it recorded, so PATH has to be restored
 * after each of them.
 */
#include "platform/core/device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string_view>
#include <thread>

namespace truck {
namespace {

namespace fs = std::filesystem;

// Builds a device whose output does not depend on the machine's own locale settings.
Device deviceWith(std::string decimal, std::string group, std::string language = "en") {
  Device d;
  d.setLocale(Locale{std::move(decimal), std::move(group), std::move(language)});
  return d;
}

TEST(DeviceFormat, Integers) {
  Device d = deviceWith(".", ",");
  EXPECT_EQ(d.formatInt(0), "0");
  EXPECT_EQ(d.formatInt(2500), "2500");
  EXPECT_EQ(d.formatInt(-7), "-7");
  // The smallest 64-bit value has no positive counterpart, so a formatter that negates first and
  // then prints the digits would overflow here.
  EXPECT_EQ(d.formatInt(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

TEST(DeviceFormat, WholeNumbersWithGroups) {
  struct Case {
    double v;
    const char* group;
    const char* want;
  };
  const Case cases[] = {
      {2500, ",", "2,500"},
      {2500, ".", "2.500"},
      {-2500, ",", "-2,500"},
      {1234567, " ", "1 234 567"},
      {0, ",", "0"},
      {999, ",", "999"},
      {1000, ",", "1,000"},
      {100000, ",", "100,000"},
      {2.5, ",", "3"},      // halves away from zero
      {-2.5, ",", "-3"},
      {3.5, ",", "4"},
      {999.5, ",", "1,000"},
      {0.4, ",", "0"},
      {-0.4, ",", "0"},     // no "-0"
      {1e15, ",", "1,000,000,000,000,000"},
  };
  for (const Case& c : cases) {
    Device d = deviceWith(".", c.group);
    EXPECT_EQ(d.formatN0(c.v), c.want) << c.v;
  }
}

TEST(DeviceFormat, FixedDecimals) {
  struct Case {
    double v;
    int decimals;
    const char* decimal;
    const char* want;
  };
  const Case cases[] = {
      {8.5, 1, ".", "8.5"},
      {20, 1, ".", "20.0"},
      {8.5, 1, ",", "8,5"},
      {1234.56, 1, ".", "1234.6"},  // no groups
      {8.25, 1, ".", "8.3"},        // an exact half rounds away from zero
      {-8.25, 1, ".", "-8.3"},
      {0.15, 1, ".", "0.2"},        // rounded from its text, not from 0.1499999...
      {9.95, 1, ".", "10.0"},
      {-0.04, 1, ".", "0.0"},
      {0, 2, ".", "0.00"},
      {2.5, 0, ".", "3"},
      {1e-7, 3, ".", "0.000"},
  };
  // Starts out longer than any result and is used again for each case, so characters left over
  // from earlier text would show at the end.
  std::string reused = "a longer text than any of these, already there";
  for (const Case& c : cases) {
    Device d = deviceWith(c.decimal, ",");
    EXPECT_EQ(d.formatFixed(c.v, c.decimals), c.want) << c.v;
    d.formatFixedInto(reused, c.v, c.decimals);  // the same text, into a string kept from before
    EXPECT_EQ(reused, c.want) << c.v;
  }
  // Floats round from their 7-digit text: 8.45f is 8.4499998...
  Device d;
  EXPECT_EQ(d.formatFixed(8.45f, 1), "8.5");
  EXPECT_EQ(d.formatFixed(749.95f, 1), "750.0");
  EXPECT_EQ(d.formatFixed(12.34f, 2), "12.34");
  EXPECT_EQ(d.formatFixed(20, 1), "20.0");
}

// The text rounded from every digit of v, which printf writes exactly:
// half away from zero at sig significant digits, then at that many
// decimals. What the formatter must give, however few digits it works out.
std::string roundedFromEveryDigit(double v, int sig, int decimals) {
  char buf[160];
  // Prints one digit, a point, 120 more digits and the exponent. The sign is dropped here and put
  // back at the end, so that the first character is sure to be a digit.
  std::snprintf(buf, sizeof buf, "%.120e", std::fabs(v));
  std::string_view s(buf);
  size_t e = s.find('e');
  // Eight zeros at the end show that the digits ran out before the print did. Otherwise the text
  // would be rounded already and useless as a reference.
  EXPECT_EQ(s.substr(e - 8, 8), "00000000") << "more digits than printed: " << v;
  std::string d = std::string(1, s[0]) + std::string(s.substr(2, e - 2));
  // The number of digits in front of the decimal point: 1234.56 prints as 1.23456e+03, so point is
  // 4. It is zero or negative for values under 0.1 and for 0.1 up to 1.
  int point = std::atoi(buf + e + 1) + 1;
  // Cuts the digits to the first keep of them. A negative keep means that even the first digit
  // lies beyond the place next to the last one shown, so the value cannot reach half a unit and
  // becomes zero: 0.004 at one decimal has point -2 and keep -1.
  auto roundAt = [&](int keep) {
    if (keep < 0) d.clear();
    if (keep < 0 || static_cast<int>(d.size()) <= keep) return;
    // The first dropped digit decides alone: from 5 up the rest is half a unit or more, and halves
    // go away from zero.
    bool up = d[static_cast<size_t>(keep)] >= '5';
    d.resize(static_cast<size_t>(keep));
    int i = keep - 1;
    if (!up) return;
    while (i >= 0 && d[static_cast<size_t>(i)] == '9') d[static_cast<size_t>(i--)] = '0';
    // The carry ran off the front, or no digit was kept at all, so a new leading 1 is needed and
    // the point moves by one. With 9.95 at one decimal, 99 becomes 00, then 100 with point 2,
    // which reads 10.0.
    if (i < 0) {
      d.insert(d.begin(), '1');
      ++point;
    } else {
      ++d[static_cast<size_t>(i)];
    }
  };
  if (v == 0) d.clear();
  // The order matters. 0.15 is stored as 0.1499999..., which would give 0.1 at one decimal;
  // rounded to 15 digits first it is 0.15 and gives 0.2. The second call uses point as the first
  // one left it, since a carry may have moved it.
  roundAt(sig);
  roundAt(point + decimals);
  // A value rounded away to nothing loses its digits here, which also keeps the minus sign from
  // being written below.
  if (d.find_first_not_of('0') == std::string::npos) d.clear(), point = 0;
  // Places before the first digit or after the last one read as zero, so small values get their
  // leading zeros and short ones their trailing zeros.
  auto digit = [&](int i) { return i >= 0 && i < static_cast<int>(d.size()) ? d[static_cast<size_t>(i)] : '0'; };
  std::string out = std::signbit(v) && !d.empty() ? "-" : "";
  // At least one digit goes in front of the point, so 0.05 does not begin with the point itself.
  for (int i = 0; i < std::max(point, 1); ++i) out += point <= 0 ? '0' : digit(i);
  if (decimals > 0) out += '.';
  for (int i = 0; i < decimals; ++i) out += digit(point + i);
  return out;
}

// Floats and doubles of the sizes shown (distances, money, fuel): the
// neighbours of halves and runs of nines where rounding decides, runs of
// neighbours showing every digit kept, and random ones, against the text
// rounded from every digit.
TEST(DeviceFormat, FixedDecimalsAgreeWithRoundingFromEveryDigit) {
  Device d;
  // Tests each value twice, as a float with 7 significant digits and as a double with 15. A failed
  // assertion here leaves only this lambda, so the loops that call it go on.
  auto check = [&](double v, int dec) {
    auto f = static_cast<float>(v);
    ASSERT_EQ(d.formatFixed(f, dec), roundedFromEveryDigit(f, 7, dec)) << f << " " << dec;
    ASSERT_EQ(d.formatFixed(v, dec), roundedFromEveryDigit(v, 15, dec)) << v << " " << dec;
  };
  for (double base : {0.5, 0.95, 0.995, 9.5, 9.95, 99.95, 999.95, 9999.95, 99999.95, 999999.5, 9999999.5, 1234567.5,
                      8.45, 749.95, 0.05, 0.15, 12345.65, 4472.15, 1e-9, 3e15, 1e20})
    for (double scale : {1e-3, 1e-2, 0.1, 1.0, 10.0, 100.0}) {
      double v = base * scale;
      // Five neighbouring doubles, starting from the scaled base and going up, to catch a rounding
      // that flips between one value and the next.
      for (int k = 0; k < 5; ++k, v = std::nextafter(v, 1e300))
        for (int dec = 0; dec <= 3; ++dec) check(v, dec);
      // Floats are walked separately at their own, much wider spacing; neighbouring doubles would
      // mostly turn into the same float.
      auto f = static_cast<float>(base * scale);
      for (int k = 0; k < 5; ++k, f = std::nextafter(f, 1e30f))
        for (int dec = 0; dec <= 3; ++dec) check(f, dec);
    }
  struct Run {
    double from;
    int decimals;
  } runs[] = {{1234.f, 3}, {9999.f, 3}, {1234567.f, 0}, {0.1234567f, 7}, {98.76543f, 5}, {0.0123456f, 8}};
  // The decimals are chosen so that 7 significant digits show, and 8 more show all 15 of a double:
  // 1234 has four digits in front of the point and gets 3 or 11 behind it. The floats starting at
  // 9999 pass 10000 on the way, where the number of digits in front of the point changes.
  for (const Run& r : runs) {
    auto f = static_cast<float>(r.from);
    double v = r.from;
    for (int i = 0; i < 10000; ++i) {
      ASSERT_EQ(d.formatFixed(f, r.decimals), roundedFromEveryDigit(f, 7, r.decimals)) << f;
      ASSERT_EQ(d.formatFixed(v, r.decimals + 8), roundedFromEveryDigit(v, 15, r.decimals + 8)) << v;
      f = std::nextafter(f, 1e30f);
      v = std::nextafter(v, 1e300);
    }
  }
  // The fixed seed gives the same generator sequence on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> exponent(-6, 9);
  std::uniform_int_distribution<int> decimals(0, 3);
  // The exponent is drawn evenly, not the value, so small sizes from a millionth up are tried as
  // often as large ones up to a thousand million. Every second value is negative.
  for (int i = 0; i < 20000; ++i) check(std::pow(10.0, exponent(rng)) * (i % 2 ? -1 : 1), decimals(rng));
}

TEST(DeviceFormat, GeneralFloats) {
  struct Case {
    float v;
    const char* want;
  };
  // At most 7 significant digits are kept, without trailing zeros. The table pins both ends of
  // plain notation: 0.0001 and 9999999 are written out, while 0.00001 and 12345678 take an
  // exponent of at least two digits.
  const Case cases[] = {
      {9.65f, "9.65"},
      {300.f, "300"},
      {0.1f, "0.1"},
      {-2.5f, "-2.5"},
      {0.f, "0"},
      {-0.f, "0"},
      {1234567.f, "1234567"},
      {9999999.f, "9999999"},
      {12345678.f, "1.234568E+07"},
      {16777216.f, "1.677722E+07"},
      {1.9999999f, "2"},  // 1.99999988: rounding carries through every digit
      {0.0001f, "0.0001"},
      {0.000123f, "0.000123"},
      {0.00001f, "1E-05"},
      {-0.00001234f, "-1.234E-05"},
      {1.f / 3.f, "0.3333333"},
      {100.f / 3.f, "33.33333"},
      {250.5f / 10.f, "25.05"},
      {2000.f, "2000"},
      {std::numeric_limits<float>::max(), "3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  Device d;
  for (const Case& c : cases) EXPECT_EQ(d.formatGeneral(c.v), c.want) << c.want;
  // The locale's decimal sign is used in exponent form as well, and its group sign does not
  // appear.
  Device comma = deviceWith(",", ".");
  EXPECT_EQ(comma.formatGeneral(9.65f), "9,65");
  EXPECT_EQ(comma.formatGeneral(12345678.f), "1,234568E+07");
}

TEST(DeviceText, UpperCase) {
  struct Case {
    const char* language;
    // Strings with a length, not plain character pointers, because one case has a zero byte in the
    // middle that must be kept.
    std::string in;
    std::string want;
  };
  // The language decides only what happens to a dotted i: Turkish and Azeri keep the dot, also
  // when a region follows as in tr-TR, while English drops it. Letters already in upper case stay
  // as they are.
  const Case cases[] = {
      {"en", "istanbul road 34", "ISTANBUL ROAD 34"},
      {"tr", "istanbul", "İSTANBUL"},
      {"az", "iki", "İKİ"},
      {"tr-TR", "i", "İ"},
      {"en", "çşğöüı", "ÇŞĞÖÜI"},
      {"tr", "ı", "I"},
      {"en", "àéîõûýþÿ", "ÀÉÎÕÛÝÞŸ"},
      {"en", "ß÷µ", "ß÷µ"},  // no single upper-case letter, or not a letter
      {"en", "āăąćĉčďđēĳķ", "ĀĂĄĆĈČĎĐĒĲĶ"},
      {"en", "ĸĺľłńňŉŋőœřšŧůűŵŷźżžſ", "ĸĹĽŁŃŇŉŊŐŒŘŠŦŮŰŴŶŹŻŽS"},
      {"en", "ÇĞ İ already", "ÇĞ İ ALREADY"},
      {"en", "日本 abc", "日本 ABC"},
      // Bytes that are not UTF-8 pass through unchanged.
      {"en", "\xff" "a", "\xff" "A"},
      {"en", "a\xc3", "A\xc3"},
      {"en", "\xc0\xaf" "b", "\xc0\xaf" "B"},
      {"en", "\xed\xa0\x80" "c", "\xed\xa0\x80" "C"},
      {"en", "é\x80" "b", "É\x80" "B"},
      {"en", "\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},
      {"en", std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const Case& c : cases) {
    Device d = deviceWith(".", ",", c.language);
    EXPECT_EQ(d.toUpper(c.in), c.want) << c.language << " " << c.in;
  }
}

// Puts a fake opener first on PATH that records its arguments, one per line.
class OpenUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a string it may write to.
    std::string tmpl = (fs::temp_directory_path() / "device_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    record_ = dir_ / "args";
    std::ofstream script(dir_ / "xdg-open");
    // The script writes the number of arguments and then the arguments into a temporary file and
    // renames it when done. The waiting test looks for the final name, so it cannot read half a
    // record.
    script << "#!/bin/sh\n"
           << "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" << record_.string() << ".tmp'\n"
           << "mv '" << record_.string() << ".tmp' '" << record_.string() << "'\n";
    // Closed before it is run: the text must have reached the file, and a script still open for
    // writing can be refused by the system.
    script.close();
    fs::permissions(dir_ / "xdg-open", fs::perms::owner_all);
    // PATH may be unset, and building a string from a null pointer is not allowed.
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so later tests would otherwise look for
    // programs in the removed directory.
    setenv("PATH", oldPath_.c_str(), 1);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Waits up to 500 x 10 ms = 5 s, since the opener runs as a separate process. If nothing
  // arrives, the result is empty text and the comparison fails.
  std::string waitForRecord() {
    for (int i = 0; i < 500 && !fs::exists(record_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
  fs::path record_;
  std::string oldPath_;
};

TEST_F(OpenUrlTest, AWebUrlReachesTheOpenerAsOneArgumentWithoutAShell) {
  // Full of characters that a shell would act on. If one took part, the touch command could leave
  // a file behind, which is looked for below.
  const std::string url = "https://apps.example.test/a?b=1&c=$(touch " + (dir_ / "pwned").string() + ");`id` 'x'|y";
  Device d;
  EXPECT_TRUE(d.openUrl("HTTP://apps.example.test/"));
  EXPECT_EQ(waitForRecord(), "1\nHTTP://apps.example.test/\n");
  // Without this the next wait would find the first record and return at once.
  fs::remove(record_);
  // Spaces are not valid in a URL; without them the rest must arrive verbatim.
  std::string noSpaces = url;
  std::erase(noSpaces, ' ');
  EXPECT_TRUE(d.openUrl(noSpaces));
  EXPECT_EQ(waitForRecord(), "1\n" + noSpaces + "\n");
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  EXPECT_EQ(d.openedUrls(), (std::vector<std::string>{"HTTP://apps.example.test/", noSpaces}));
}

TEST_F(OpenUrlTest, OnlyWebUrlsAreOpened) {
  Device d;
  // Other schemes, an empty text, a web scheme with nothing behind it, white space inside, an
  // option-like text and a scheme that merely begins with http.
  const std::vector<std::string> refused = {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "",
                                            "http://", "https://a b", "https://a\nb", "--help", "httpx://a"};
  for (const auto& url : refused) EXPECT_FALSE(d.openUrl(url)) << url;
  EXPECT_EQ(d.openedUrls(), refused);  // every request is recorded, opened or not
  // An opener started by mistake would run on its own, so it gets a moment to leave its record
  // before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(record_));
}

TEST_F(OpenUrlTest, AMissingOpenerIsReportedAsFailure) {
  fs::create_directory(dir_ / "empty");
  // PATH holds nothing but an empty directory, so neither the script nor an installed opener can
  // be found.
  setenv("PATH", (dir_ / "empty").c_str(), 1);
  Device d;
  EXPECT_FALSE(d.openUrl("https://example.test/"));
}

}  // namespace
}  // namespace truck
