#include "platform/core/log.h"

#include <gtest/gtest.h>

namespace truck {
namespace {

// Lines carry text from outside; no control character reaches a terminal.
TEST(Log, ControlCharactersInALineAreWrittenEscaped) {
  struct Case {
    std::string line, kept;
  } cases[] = {
      {"plain text, ç and 😀", "plain text, ç and 😀"},
      {"a\x1b[2Jb", "a\\x1b[2Jb"},
      {"one\r\ntwo\tthree", "one\\r\\ntwo\\tthree"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7f", "del\\x7f"},
      {"csi\xc2\x9b" "31m, nbsp\xc2\xa0kept", "csi\\u009b31m, nbsp\xc2\xa0kept"},
  };
  Log log;
  for (auto& c : cases) {
    log.line(c.line);
    EXPECT_EQ(log.lines().back(), c.kept);
  }
}

}  // namespace
}  // namespace truck
