#include "platform/core/log.h"

#include <cstdio>

namespace truck {

void Log::line(std::string text) {
  if (echo_) std::fprintf(stderr, "%s\n", text.c_str());
  lines_.push_back(std::move(text));
  ++total_;
  if (lines_.size() > kMaxLines) lines_.pop_front();
}

int Log::count(std::string_view text, uint64_t from) const {
  uint64_t first = total_ - lines_.size();
  int n = 0;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (first + i >= from && lines_[i] == text) ++n;
  return n;
}

}  // namespace truck
