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
    // Bytes are taken as unsigned so that those above 127 give table indexes from 0 to 15 rather
    // than negative ones.
    for (unsigned char c : s) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
          c == '.' || c == '_') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        // The high half of the byte comes first: '&' is 0x26, so it becomes "%26", and a two-byte
        // UTF-8 letter becomes two such groups.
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

// The result is never null: a request that cannot start comes back already failed with its error
// set, so callers handle it like one that failed on the network.
std::shared_ptr<HttpRequest> HttpClient::start(std::string method, const std::string& url, std::string body) {
  auto req = std::make_shared<HttpRequest>();
  req->method_ = std::move(method);
  req->url_ = url;
  auto refuse = [&](std::string why) {
    req->error_ = std::move(why);
    req->state_ = HttpRequest::State::Failed;
    return req;
  };
  // The scheme is checked before send(), so a refused address creates no transfer.
  std::string scheme = schemeOf(url);
  if (scheme.empty()) return refuse("not a valid address: \"" + url + "\"");
  if (scheme != "http" && scheme != "https")
    return refuse("address scheme \"" + scheme + "\" is not fetched (only http and https): " + url);
  if (std::string why = send(req, std::move(body)); !why.empty()) return refuse(std::move(why));
  // Reached only when send() returned "", so neither refused addresses nor failed starts are
  // counted.
  ++sent_;
  return req;
}

}  // namespace truck
