// What the HTTP client is on every target: the desktop's on libcurl
// (http_client.cpp) and the browser's on fetch (http_client_fetch.cpp)
// differ only in how a request travels.
#include "platform/services/http_client.h"

namespace truck {

HttpClient& HttpClient::of(Runtime& rt) {
  if (auto* c = rt.service<HttpClient>()) return *c;
  return rt.setService(std::make_unique<HttpClient>());
}

std::string HttpClient::formEncode(const FormFields& fields) {
  static const char* hex = "0123456789ABCDEF";
  auto encode = [](std::string& out, std::string_view s) {
    for (unsigned char c : s) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
          c == '.' || c == '_') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
  };
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += '&';
    encode(out, fields[i].first);
    out += '=';
    encode(out, fields[i].second);
  }
  return out;
}

std::shared_ptr<HttpRequest> HttpClient::postForm(const std::string& url, const FormFields& fields) {
  return start("POST", url, formEncode(fields));
}

std::shared_ptr<HttpRequest> HttpClient::get(const std::string& url) { return start("GET", url, {}); }

}  // namespace truck
