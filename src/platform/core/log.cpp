#include "platform/core/log.h"

#include <cstdio>

namespace truck {

namespace {

// Lines may carry text from outside (a server's names, a file's): control
// characters are shown escaped, so none reaches a terminal as a command.
// C1 controls (U+0080 to U+009F, two bytes in UTF-8) count too: some
// terminals take U+009B as the start of a command.
bool isC1(const std::string& text, size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xc2 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9f;
}

bool plain(const std::string& text, size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  return c >= 0x20 && c != 0x7f && !isC1(text, i);
}

void escapeControls(std::string& text) {
  size_t i = 0;
  while (i < text.size() && plain(text, i)) ++i;
  if (i == text.size()) return;
  std::string out = text.substr(0, i);
  for (; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (isC1(text, i)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(text[++i]));
      out += buf;
    } else if (plain(text, i)) {
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  text = std::move(out);
}

}  // namespace

void Log::line(std::string text) {
  escapeControls(text);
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
