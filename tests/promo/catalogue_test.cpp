// Reading the promotion server's catalogue text, building store links and
// shortening names, as plain functions.
#include "promo/catalogue.h"

#include <gtest/gtest.h>

namespace truck {
namespace {

TEST(Catalogue, SkipsFiveUnitsAndReadsCompleteGroupsOfThree) {
  struct Case {
    const char* text;
    size_t parts;
    size_t entries;
  };
  for (const Case& c : {
           Case{"", 1, 0},                                     // nothing after the preamble
           Case{"12345", 1, 0},
           Case{"12345com.a", 1, 0},
           Case{"12345com.a<->A", 2, 0},                       // two parts: no entry, not an error
           Case{"12345com.a<->A<->/a.png", 3, 1},
           Case{"12345com.a<->A<->/a.png<->", 4, 1},           // trailing separator: an empty fourth part
           Case{"12345com.a<->A<->/a.png<->com.b<->B", 5, 1},  // a group cut short is ignored
           Case{"12345com.a<->A<->/a.png<->com.b<->B<->/b.png<->", 7, 2},
           Case{"12345<-><-><->", 4, 1},                       // empty parts are parts
       }) {
    Catalogue cat = parseCatalogue(c.text);
    EXPECT_EQ(cat.partCount, c.parts) << c.text;
    EXPECT_EQ(cat.entries.size(), c.entries) << c.text;
  }
}

TEST(Catalogue, GroupsAreReadInOrderAsPackageNameAndIcon) {
  Catalogue cat = parseCatalogue("OK123com.a<->App A<->http://h/a.png<->com.b<-><->http://h/b.png<->");
  ASSERT_EQ(cat.entries.size(), 2u);
  EXPECT_EQ(cat.entries[0].package, "com.a");
  EXPECT_EQ(cat.entries[0].name, "App A");
  EXPECT_EQ(cat.entries[0].iconUrl, "http://h/a.png");
  EXPECT_EQ(cat.entries[1].package, "com.b");
  EXPECT_EQ(cat.entries[1].name, "");
  EXPECT_EQ(cat.entries[1].iconUrl, "http://h/b.png");
}

TEST(Catalogue, PreambleCountsUtf16Units) {
  // "ç" is one unit, "😀" two: five units end right before "com.a".
  Catalogue cat = parseCatalogue("ç😀ab" "com.a<->Ağaç<->/a.png");
  ASSERT_EQ(cat.entries.size(), 1u);
  EXPECT_EQ(cat.entries[0].package, "com.a");
  EXPECT_EQ(cat.entries[0].name, "Ağaç");
  // A preamble that ends inside a pair leaves its second half as U+FFFD.
  cat = parseCatalogue("abcd😀com.a<->A<->/a.png");
  ASSERT_EQ(cat.entries.size(), 1u);
  EXPECT_EQ(cat.entries[0].package, "\xEF\xBF\xBD" "com.a");
}

TEST(Catalogue, TextThatIsNotUtf8ReadsAsReplacementCharacters) {
  // A stray continuation byte, sequences cut short, an overlong form and an
  // encoded surrogate: each broken piece is one unit, U+FFFD.
  std::string text = "\x80\xC3" "abc" "com.\xC0\xAF<->\xED\xA0\x80X<->/a\xF0\x9F.png";
  Catalogue cat = parseCatalogue(text);
  ASSERT_EQ(cat.entries.size(), 1u);
  const std::string bad = "\xEF\xBF\xBD";
  EXPECT_EQ(cat.entries[0].package, "com." + bad + bad);
  EXPECT_EQ(cat.entries[0].name, bad + bad + bad + "X");
  EXPECT_EQ(cat.entries[0].iconUrl, "/a" + bad + ".png");
  // Zero bytes and nothing but garbage neither crash nor make entries up.
  EXPECT_EQ(parseCatalogue(std::string("\0\0\0\0\0a<->b<->c", 14)).entries.size(), 1u);
  EXPECT_EQ(parseCatalogue(std::string(64, '\xFF')).entries.size(), 0u);
}

TEST(Catalogue, HostileCataloguesAreCappedAndLoseTheirControlCharacters) {
  // 100,000 entries: the first 256 are kept, the rest counted as dropped.
  std::string many = "12345";
  for (int i = 0; i < 100000; ++i) many += "com.app" + std::to_string(i) + "<->App<->/i.png<->";
  Catalogue cat = parseCatalogue(many);
  EXPECT_EQ(cat.entries.size(), kMaxCatalogueEntries);
  EXPECT_EQ(cat.droppedEntries, 100000 - kMaxCatalogueEntries);
  EXPECT_EQ(cat.entries.back().package, "com.app255");
  // A part over its cap drops its entry alone.
  cat = parseCatalogue("12345com.a<->" + std::string(kMaxCataloguePartUnits + 1, 'n') + "<->/a.png<->com.b<->B<->/b.png");
  ASSERT_EQ(cat.entries.size(), 1u);
  EXPECT_EQ(cat.entries[0].package, "com.b");
  EXPECT_EQ(cat.droppedEntries, 1u);
  // Escape, CR, LF, NUL, DEL and C1 go from names and icon addresses; spaces stay.
  cat = parseCatalogue(std::string("12345com.a<->\x1b[31mRed\r\n App\x7f\xc2\x9b<->/a\0.png", 40));
  ASSERT_EQ(cat.entries.size(), 1u);
  EXPECT_EQ(cat.entries[0].name, "[31mRed App");
  EXPECT_EQ(cat.entries[0].iconUrl, "/a.png");
}

TEST(StoreLink, KeepsAValidPackageIdAndEncodesEverythingElse) {
  EXPECT_EQ(storeLink("com.example.truck_game2"), "market://details?id=com.example.truck_game2");
  EXPECT_EQ(storeLink(""), "market://details?id=");
  // Nothing a server sends can add a parameter, a fragment, a second line
  // or an argument: the link stays one plain word.
  EXPECT_EQ(storeLink("a&referrer=x#y"), "market://details?id=a%26referrer%3Dx%23y");
  EXPECT_EQ(storeLink("a b\n--help;rm -rf ~"), "market://details?id=a%20b%0A--help%3Brm%20-rf%20~");
  EXPECT_EQ(storeLink("ağ"), "market://details?id=a%C4%9F");
}

TEST(ShortenName, CutsLongNamesAtTheLimitAndAppendsADot) {
  struct Case {
    const char* name;
    size_t limit;
    const char* shown;
  };
  for (const Case& c : {
           Case{"ABCDEFGHI", 9, "ABCDEFGHI"},            // exactly 9: unchanged
           Case{"ABCDEFGHIJ", 9, "ABCDEFGHI."},          // 10: cut to 9
           Case{"ABCDEFGH IJ", 9, "ABCDEFGH."},          // ninth is a space: 8 and "."
           Case{"ABCDEFG  IJ", 9, "ABCDEFG ."},          // only one space goes
           Case{"", 9, ""},
           Case{"Çılgın Kamyoncu", 9, "Çılgın Ka."},     // letters, not bytes
           Case{"ABCDEFGH😀", 9, "ABCDEFGH."},           // the pair would be split: dropped whole
           Case{"ABCDEFG😀X", 9, "ABCDEFG😀."},          // a whole pair fits
           Case{"Truck Simulator Cargo Delivery", 30, "Truck Simulator Cargo Delivery"},
           Case{"Truck Simulator Cargo Delivery!", 30, "Truck Simulator Cargo Delivery."},
           Case{"Truck Simulator Cargo Deliver y", 30, "Truck Simulator Cargo Deliver."},
       }) {
    EXPECT_EQ(shortenName(c.name, c.limit), c.shown) << c.name << " at " << c.limit;
  }
}

}  // namespace
}  // namespace truck
