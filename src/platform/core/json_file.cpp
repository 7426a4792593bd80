/*
 * Reads files and JSON text under size and depth limits, and reports bad input as an
 * InputFileError with the source's name in front. Text runs through the library's event parser
 * into one of two handlers: one builds the whole document, the other looks for a single top-level
 * key and builds nothing. A handler ends the parse by returning false and leaves the reason in its
 * own fields, which the calling function reads afterwards. In the other direction, parsed values
 * are turned into short text for display.
 */
#include "platform/core/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace truck {

namespace fs = std::filesystem;

std::string readInputFile(const fs::path& file, uint64_t maxBytes) {
  const std::string name = file.string();
  // Always throws, so the code after a failed check never runs.
  auto fail = [&](const std::string& why) -> void { throw InputFileError(name + ": " + why); };
  // Non-blocking, so a FIFO with no writer cannot hold the open.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) fail("no such file");
    fail(std::string("cannot be read (") + std::strerror(errno) + ")");
  }
  // Closes the descriptor on every way out, including the exceptions thrown by fail.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks about the open descriptor, not the path, so the checks below hold for the very file being
  // read even if its name is given to another meanwhile.
  if (::fstat(fd, &st) != 0) fail(std::string("cannot be examined (") + std::strerror(errno) + ")");
  if (S_ISDIR(st.st_mode)) fail("is a folder, not a file");
  if (!S_ISREG(st.st_mode)) fail("is not a regular file (a device, FIFO or socket)");
  if (static_cast<uint64_t>(st.st_size) > maxBytes)
    fail("is " + std::to_string(st.st_size) + " bytes, more than the limit of " + std::to_string(maxBytes));
  std::string text;
  text.resize(static_cast<size_t>(st.st_size));
  size_t have = 0;
  // One byte beyond the size seen: a file still growing past the cap is refused too.
  for (;;) {
    // With a limit of 10 and a 10-byte file, the buffer is full at 10, which is not above the
    // limit, so it grows to 4106 and the next read returns 0. Had the file grown to 11 bytes, the
    // extra one would land in that room and the check after the loop would refuse it.
    if (have == text.size()) {
      if (text.size() > maxBytes) fail("grew beyond the limit of " + std::to_string(maxBytes) + " bytes");
      text.resize(text.size() + 4096);
    }
    ssize_t n = ::read(fd, text.data() + have, text.size() - have);
    if (n < 0) {
      // A signal came before any data; have is unchanged, so the same read is simply tried again.
      if (errno == EINTR) continue;
      fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have > maxBytes) fail("grew beyond the limit of " + std::to_string(maxBytes) + " bytes");
  // Drops the spare room added to detect the end of the file.
  text.resize(have);
  return text;
}

namespace {

// Cuts the library's bracketed tag off the message: "[json.exception.parse_error.101] parse error"
// becomes "malformed JSON: parse error".
std::string malformed(const nlohmann::detail::exception& e) {
  std::string what = e.what();
  if (auto p = what.find("] "); what.rfind("[json.exception", 0) == 0 && p != std::string::npos)
    what = what.substr(p + 2);
  return "malformed JSON: " + what;
}

// Builds the document from parser events with an explicit stack, refusing
// depth beyond the cap and a key met twice in one object.
template <class J>
class BoundedBuilder {
 public:
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  explicit BoundedBuilder(int maxDepth) : maxDepth_(maxDepth) {}

  // Complete only when the parse succeeded; after a failure it holds whatever was built so far.
  J root;
  std::string error;

  bool null() { return put(J(nullptr)); }
  bool boolean(bool v) { return put(J(v)); }
  bool number_integer(number_integer_t v) { return put(J(v)); }
  bool number_unsigned(number_unsigned_t v) { return put(J(v)); }
  bool number_float(number_float_t v, const string_t&) { return put(J(v)); }
  bool string(string_t& v) { return put(J(std::move(v))); }
  bool binary(binary_t& v) { return put(J::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(J::object()); }
  bool start_array(std::size_t) { return open(J::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& k) {
    // One look in the object both refuses a second use and makes the slot.
    auto [at, fresh] = stack_.back()->template get_ref<typename J::object_t&>().emplace(k, J());
    if (!fresh) {
      error = "the key \"" + shortText(k) + "\" appears twice in one object at " + path();
      return false;
    }
    // The next value event fills this slot. Keys of a nested object overwrite slot_, which does no
    // harm: once that object closes, this one can only receive another key or its end.
    slot_ = &at->second;
    keys_.back() = &at->first;  // the object's own copy, in place until its next key
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error = malformed(e);
    return false;
  }

 private:
  static std::string shortText(const std::string& s) { return s.size() > 40 ? s.substr(0, 40) + "..." : s; }

  // Where the parser is, as a JSON pointer, its middle left out when deep.
  // `next`: the innermost list is about to take one more element.
  std::string path(bool next = false) const {
    std::vector<std::string> parts;
    for (size_t i = 0; i < stack_.size(); ++i) {
      size_t n = stack_[i]->size();
      bool last = i + 1 == stack_.size();
      // For a list holding 3 elements the index is 2, the latest one, or 3 when a further element
      // is about to be added.
      if (stack_[i]->is_array()) parts.push_back(std::to_string(next && last ? n : (n ? n - 1 : 0)));
      else parts.push_back(keys_[i] ? shortText(*keys_[i]) : std::string());
    }
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) {
      // Of 13 parts, 0 to 5 are written, then "/...", then 7 to 12: six from each end.
      if (parts.size() > 12 && i == 6) {
        s += "/...";
        i = parts.size() - 6;
      }
      s += "/" + parts[i];
    }
    return s.empty() ? "/" : s;
  }

  // Puts a value where it belongs and returns its final address, which open keeps on the stack.
  // That address stays valid because a container gains no element while one of its children is
  // still open.
  J* place(J&& v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    J& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }
  bool put(J&& v) {
    place(std::move(v));
    return true;
  }
  bool open(J&& v) {
    // Checked before the value is placed. With a cap of 2, [[1]] passes and [[[1]]] is refused at
    // the third bracket.
    if (static_cast<int>(stack_.size()) >= maxDepth_) {
      error = "nested deeper than " + std::to_string(maxDepth_) + " levels at " + path(true);
      return false;
    }
    stack_.push_back(place(std::move(v)));
    // Keeps keys_ in step with stack_, one entry per open container; it stays null for lists and
    // for objects before their first key.
    keys_.emplace_back();
    return true;
  }
  bool close() {
    stack_.pop_back();
    keys_.pop_back();
    return true;
  }

  int maxDepth_;
  std::vector<J*> stack_;
  std::vector<const std::string*> keys_;  // each open object's latest key
  J* slot_ = nullptr;
};

template <class J>
J parseBounded(std::string_view text, const std::string& what, int maxDepth) {
  BoundedBuilder<J> b(maxDepth);
  // The last argument makes the parser demand the end of the text after the value, so trailing
  // content is an error.
  bool ok = J::sax_parse(text.begin(), text.end(), &b, nlohmann::json::input_format_t::json, true);
  if (!ok) throw InputFileError(what + ": " + (b.error.empty() ? "malformed JSON" : b.error));
  return std::move(b.root);
}

// Follows parser events only until the value of one top-level key, then
// stops the parser: nothing is built and the rest of the text is not read.
class TopLevelPeek {
 public:
  using J = nlohmann::json;
  using number_integer_t = J::number_integer_t;
  using number_unsigned_t = J::number_unsigned_t;
  using number_float_t = J::number_float_t;
  using string_t = J::string_t;
  using binary_t = J::binary_t;

  TopLevelPeek(std::string_view key, int maxDepth) : key_(key), maxDepth_(maxDepth) {}

  std::optional<std::string> found;
  std::string error;
  bool stopped = false;  // by this handler, not by an error

  bool null() { return value(); }
  bool boolean(bool) { return value(); }
  bool number_integer(number_integer_t) { return value(); }
  bool number_unsigned(number_unsigned_t) { return value(); }
  bool number_float(number_float_t, const string_t&) { return value(); }
  bool string(string_t& v) {
    // Only a string is kept. A wanted key with a value of another kind still stops the parse but
    // leaves found empty.
    if (atKey()) found = std::move(v);
    return value();
  }
  bool binary(binary_t&) { return value(); }
  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& k) {
    // The depth test ignores the same name further down: looking for "k" in
    // {"a":{"k":"x"},"k":"y"} finds "y".
    wanted_ = depth_ == 1 && k == key_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error = malformed(e);
    return false;
  }

 private:
  bool atKey() const { return depth_ == 1 && wanted_; }
  // A value of the wanted key (of any kind) ends the look, as does a top
  // level that is no object.
  bool stop() {
    stopped = true;
    return false;
  }
  // At depth 0 a plain value is the entire document, so there is no key to look for.
  bool value() { return depth_ == 0 || atKey() ? stop() : true; }
  bool open(bool object) {
    if (depth_ == 0 && !object) return stop();
    // Tested before the depth cap, so a container under the wanted key ends the look without
    // counting as a level.
    if (atKey()) return stop();
    if (depth_ >= maxDepth_) {
      error = "nested deeper than " + std::to_string(maxDepth_) + " levels";
      return false;
    }
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::string_view key_;
  int maxDepth_;
  int depth_ = 0;
  bool wanted_ = false;
};

// Appends a shortened form of j to out. The cap is tested before each piece is added, not within
// it, so the result can run somewhat past 80 characters, and open brackets are still closed.
template <class J>
void brief(const J& j, std::string& out, int depth) {
  constexpr size_t kCap = 80;
  if (out.size() > kCap) return;
  if (j.is_string()) {
    const auto& s = j.template get_ref<const typename J::string_t&>();
    out += s.size() > 40 ? J(s.substr(0, 40)).dump() + "..." : j.dump();
  } else if (j.is_array() || j.is_object()) {
    out += j.is_array() ? '[' : '{';
    // The fourth level is only hinted at: [[[[1]]]] gives [[[[...]]]], while an empty container
    // there still shows as [].
    if (depth >= 3 && !j.empty()) {
      out += "...";
    } else {
      size_t n = 0;
      for (auto it = j.begin(); it != j.end(); ++it, ++n) {
        if (n) out += ',';
        // The comma is already written, so the numbers 1 to 10 come out as [1,2,3,4,5,6,7,8,...].
        if (n >= 8 || out.size() > kCap) {
          out += "...";
          break;
        }
        if (j.is_object()) out += J(it.key()).dump() + ':';
        brief(*it, out, depth + 1);
      }
    }
    out += j.is_array() ? ']' : '}';
  } else {
    out += j.dump();
  }
}

}  // namespace

nlohmann::json parseJsonText(std::string_view text, const std::string& what, int maxDepth) {
  return parseBounded<nlohmann::json>(text, what, maxDepth);
}

nlohmann::ordered_json parseOrderedJsonText(std::string_view text, const std::string& what, int maxDepth) {
  return parseBounded<nlohmann::ordered_json>(text, what, maxDepth);
}

// Returns nothing when the key is absent, its value is no string or the top level is no object.
// With a repeated key the first one decides, and errors after it go unnoticed because parsing has
// ended.
std::optional<std::string> peekTopLevelString(std::string_view text, std::string_view key, const std::string& what,
                                              int maxDepth) {
  TopLevelPeek peek(key, maxDepth);
  bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &peek, nlohmann::json::input_format_t::json, true);
  // The parser returns false for a deliberate stop as well as for an error; stopped tells them
  // apart.
  if (!ok && !peek.stopped) throw InputFileError(what + ": " + (peek.error.empty() ? "malformed JSON" : peek.error));
  return std::move(peek.found);
}

nlohmann::json readJsonInput(const fs::path& file, uint64_t maxBytes) {
  // The file's path serves as the source name, so read errors and parse errors start alike.
  return parseJsonText(readInputFile(file, maxBytes), file.string());
}

std::string briefJson(const nlohmann::json& j) {
  std::string s;
  brief(j, s, 0);
  return s;
}

std::string briefJson(const nlohmann::ordered_json& j) {
  std::string s;
  brief(j, s, 0);
  return s;
}

}  // namespace truck
