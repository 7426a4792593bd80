// HTTP requests on libcurl's multi interface, driven once per frame on the
// game thread (no threads of its own). A routine waits for one with
//   auto req = HttpClient::of(runtime()).postForm(url, {{"Action", "getApps"}});
//   co_await WaitFor{req};
// Only http and https are fetched, on the first request and on redirects.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/runtime.h"

namespace truck {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// One request: pending until done(), then either finished (a response of
// any status arrived whole) or failed (with an error naming why).
class HttpRequest {
 public:
  enum class State { Pending, Finished, Failed };

  const std::string& method() const { return method_; }
  const std::string& url() const { return url_; }
  State state() const { return state_; }
  bool done() const { return state_ != State::Pending; }
  bool failed() const { return state_ == State::Failed; }
  // The HTTP status of the last response (0 when none arrived).
  long status() const { return status_; }
  // The address the answer finally came from, after redirects.
  const std::string& finalUrl() const { return finalUrl_; }
  // The body as text, and the same as bytes; empty for a failed request.
  const std::string& text() const { return body_; }
  std::span<const uint8_t> bytes() const {
    return {reinterpret_cast<const uint8_t*>(body_.data()), body_.size()};
  }
  // Why the request failed ("" otherwise).
  const std::string& error() const { return error_; }

 private:
  friend class HttpClient;
  std::string method_, url_, finalUrl_, body_, error_;
  State state_ = State::Pending;
  long status_ = 0;
};

class HttpClient : public Service {
 public:
  struct Settings {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;  // the whole request, redirects included
    // A transfer slower than this many bytes a second for that long fails.
    long lowSpeedBytes = 1;
    long lowSpeedSeconds = 15;
    size_t maxResponseBytes = 8u << 20;
    long maxRedirects = 5;
    std::string userAgent = "truckgame";
    // Each poll drives the transfers in flight until all have ended (each
    // is bounded by its time-outs), so a request sent in one frame has its
    // answer by the next: for scripted runs against a loopback server,
    // whose results must not depend on timing. Off for the windowed game.
    bool finishWithinPoll = false;
  };

  HttpClient();
  explicit HttpClient(Settings s);
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The runtime's client, made with the default settings on first use.
  static HttpClient& of(Runtime& rt);

  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }

  // A POST of the fields, URL form encoded in the order given.
  std::shared_ptr<HttpRequest> postForm(const std::string& url, const FormFields& fields);
  std::shared_ptr<HttpRequest> get(const std::string& url);

  // Moves every transfer on and finishes those that ended; the runtime
  // calls this at the start of each frame.
  void poll() override;
  // Requests handed to the network so far (those refused for their address
  // were never sent).
  uint64_t requestsSent() const { return sent_; }
  size_t inFlight() const { return transfers_.size(); }

  // "a=1&b=x+y": the standard form encoding (space as "+", everything but
  // letters, digits and "*-._" as %XX).
  static std::string formEncode(const FormFields& fields);

 private:
  struct Transfer;
  std::shared_ptr<HttpRequest> start(std::string method, const std::string& url, std::string body);
  // What differs by target: the scheme of an address the target can parse
  // (lower-cased, "" when it cannot), and handing a checked request to the
  // network ("" when sent, else why not).
  static std::string schemeOf(const std::string& url);
  std::string send(const std::shared_ptr<HttpRequest>& req, std::string body);
  void finish(Transfer& t, int curlCode);
  void drive();
  void collect();

  Settings settings_;
  void* multi_ = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers_;
  uint64_t sent_ = 0;
};

}  // namespace truck
