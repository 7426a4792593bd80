// The runtime log: diagnostic lines in order, read by tests and scenarios.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace truck {

class Log {
 public:
  // Keeps the newest lines only, so a long run cannot grow without bound.
  static constexpr size_t kMaxLines = 100000;

  void line(std::string text);
  const std::deque<std::string>& lines() const { return lines_; }
  // Lines ever written, including those dropped from the front.
  uint64_t total() const { return total_; }
  // Occurrences of exactly this line among those written since line number `from`.
  int count(std::string_view text, uint64_t from = 0) const;
  // Echoes every line to standard error as it is written.
  void setEcho(bool on) { echo_ = on; }
  bool echoing() const { return echo_; }

 private:
  std::deque<std::string> lines_;
  uint64_t total_ = 0;
  bool echo_ = false;
};

}  // namespace truck
