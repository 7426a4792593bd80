#include "platform/core/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace truck {

namespace fs = std::filesystem;

std::string readInputFile(const fs::path& file, uint64_t maxBytes) {
  const std::string name = file.string();
  auto fail = [&](const std::string& why) -> void { throw InputFileError(name + ": " + why); };
  // Non-blocking, so a FIFO with no writer cannot hold the open.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) fail("no such file");
    fail(std::string("cannot be read (") + std::strerror(errno) + ")");
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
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
    if (have == text.size()) {
      if (text.size() > maxBytes) fail("grew beyond the limit of " + std::to_string(maxBytes) + " bytes");
      text.resize(text.size() + 4096);
    }
    ssize_t n = ::read(fd, text.data() + have, text.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have > maxBytes) fail("grew beyond the limit of " + std::to_string(maxBytes) + " bytes");
  text.resize(have);
  return text;
}

namespace {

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
    J& obj = *stack_.back();
    if (obj.contains(k)) {
      error = "the key \"" + shortText(k) + "\" appears twice in one object at " + path();
      return false;
    }
    slot_ = &obj[k];
    keys_.back() = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    std::string what = e.what();
    if (auto p = what.find("] "); what.rfind("[json.exception", 0) == 0 && p != std::string::npos)
      what = what.substr(p + 2);
    error = "malformed JSON: " + what;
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
      if (stack_[i]->is_array()) parts.push_back(std::to_string(next && last ? n : (n ? n - 1 : 0)));
      else parts.push_back(shortText(keys_[i]));
    }
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts.size() > 12 && i == 6) {
        s += "/...";
        i = parts.size() - 6;
      }
      s += "/" + parts[i];
    }
    return s.empty() ? "/" : s;
  }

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
    if (static_cast<int>(stack_.size()) >= maxDepth_) {
      error = "nested deeper than " + std::to_string(maxDepth_) + " levels at " + path(true);
      return false;
    }
    stack_.push_back(place(std::move(v)));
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
  std::vector<std::string> keys_;
  J* slot_ = nullptr;
};

template <class J>
J parseBounded(std::string_view text, const std::string& what, int maxDepth) {
  BoundedBuilder<J> b(maxDepth);
  bool ok = J::sax_parse(text.begin(), text.end(), &b, nlohmann::json::input_format_t::json, true);
  if (!ok) throw InputFileError(what + ": " + (b.error.empty() ? "malformed JSON" : b.error));
  return std::move(b.root);
}

template <class J>
void brief(const J& j, std::string& out, int depth) {
  constexpr size_t kCap = 80;
  if (out.size() > kCap) return;
  if (j.is_string()) {
    const auto& s = j.template get_ref<const typename J::string_t&>();
    out += s.size() > 40 ? J(s.substr(0, 40)).dump() + "..." : j.dump();
  } else if (j.is_array() || j.is_object()) {
    out += j.is_array() ? '[' : '{';
    if (depth >= 3 && !j.empty()) {
      out += "...";
    } else {
      size_t n = 0;
      for (auto it = j.begin(); it != j.end(); ++it, ++n) {
        if (n) out += ',';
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

nlohmann::json readJsonInput(const fs::path& file, uint64_t maxBytes) {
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
