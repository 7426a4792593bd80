// Key names as scenario and input files write them.
#include "platform/input/key_names.h"

#include <gtest/gtest.h>

namespace truck {
namespace {

TEST(KeyNames, AWrittenNameInAnyCaseIsTheKeysOwn) {
  struct Case {
    const char* written;
    const char* name;  // "" for no key
  } cases[] = {{"e", "e"},       {"E", "e"},         {"Space", "space"}, {"LEFT CTRL", "left ctrl"},
               {"F12", "f12"},   {"page Down", "page down"}, {"7", "7"}, {"/", "/"},
               {"f13", ""},      {"ctrl", ""},       {" e", ""},         {"", ""},
               {"É", ""}};
  for (auto& c : cases) EXPECT_EQ(knownKeyName(c.written), c.name) << c.written;
  // Every listed name is its own, and the message lists them all.
  std::string message = unknownKeyMessage("Shift");
  EXPECT_EQ(message.rfind("no key is named \"Shift\"", 0), 0u) << message;
  for (const std::string& n : keyNames()) {
    EXPECT_EQ(knownKeyName(n), n);
    if (n.size() > 1 && n[0] != 'f') {
      EXPECT_NE(message.find(n), std::string::npos) << n;
    }
  }
}

}  // namespace
}  // namespace truck
