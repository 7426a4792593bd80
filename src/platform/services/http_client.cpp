/*
 * Carries HTTP requests over one libcurl multi handle, without waiting unless finishWithinPoll is
 * set. send() sets up an easy handle and keeps it in transfers_ beside its request; each poll()
 * lets curl move data, onData() gathers the body, and collect() passes ended transfers to
 * finish(), which settles the request. Curl holds raw pointers into each Transfer, so a Transfer
 * must outlive its easy handle, and that handle leaves the multi handle before it is cleaned up.
 */
#include "platform/services/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

namespace truck {

namespace {

void globalInit() {
  // The local static makes curl's global set-up run once per process, however many clients are
  // built.
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

}  // namespace

struct HttpClient::Transfer {
  CURL* easy = nullptr;
  std::shared_ptr<HttpRequest> req;
  std::string postBody;
  size_t cap = 0;
  bool tooLarge = false;
  char errbuf[CURL_ERROR_SIZE] = {};

  static size_t onData(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t bytes = size * n;
    // A body of exactly cap bytes passes: with the default 8388608, one byte more aborts. This
    // also catches answers that announced no length.
    if (t->req->body_.size() + bytes > t->cap) {
      // Returning short makes curl abort the transfer.
      t->tooLarge = true;
      return 0;
    }
    t->req->body_.append(data, bytes);
    return bytes;
  }
};

HttpClient::HttpClient() : HttpClient(Settings{}) {}

HttpClient::HttpClient(Settings s) : settings_(std::move(s)) {
  globalInit();
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  CURLM* m = static_cast<CURLM*>(multi_);
  // Callers may still hold these requests, so each is marked failed; otherwise done() would stay
  // false for good.
  for (auto& t : transfers_) {
    curl_multi_remove_handle(m, t->easy);
    curl_easy_cleanup(t->easy);
    t->req->body_.clear();
    t->req->error_ = "the HTTP client was shut down before " + t->req->url_ + " answered";
    t->req->state_ = HttpRequest::State::Failed;
  }
  transfers_.clear();
  curl_multi_cleanup(m);
}

std::string HttpClient::schemeOf(const std::string& url) {
  CURLU* u = curl_url();
  std::string scheme;
  // Without flags, curl refuses an address that has no scheme or one it does not support, so both
  // give "".
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* s = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK && s) {
      scheme = s;
      curl_free(s);
    }
  }
  curl_url_cleanup(u);
  return scheme;
}

std::string HttpClient::send(const std::shared_ptr<HttpRequest>& req, std::string body) {
  const std::string& url = req->url_;
  auto t = std::make_unique<Transfer>();
  t->req = req;
  t->cap = settings_.maxResponseBytes;
  t->postBody = std::move(body);
  CURL* e = t->easy = curl_easy_init();
  if (!e) return "could not start a request to " + url;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, settings_.maxRedirects);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, settings_.totalTimeoutMs);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, settings_.lowSpeedBytes);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, settings_.lowSpeedSeconds);
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxResponseBytes));
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, settings_.userAgent.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  if (req->method_ == "POST") {
    // Sent as application/x-www-form-urlencoded, curl's default for a body.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->postBody.size()));
    // Curl keeps this pointer without copying the text, which is why the body lives in the
    // Transfer.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postBody.c_str());
  }
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
    curl_easy_cleanup(e);
    return "could not start a request to " + url;
  }
  // Moving the unique_ptr leaves the Transfer where it is, so the addresses given to curl above
  // stay good.
  transfers_.push_back(std::move(t));
  return "";
}

void HttpClient::finish(Transfer& t, int code) {
  HttpRequest& r = *t.req;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  r.status_ = status;
  char* eff = nullptr;
  if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &eff) == CURLE_OK && eff) r.finalUrl_ = eff;
  // A 404 also arrives here as CURLE_OK, since curl is not told to fail on HTTP errors; callers
  // must look at status().
  if (code == CURLE_OK) {
    r.state_ = HttpRequest::State::Finished;
    return;
  }
  r.body_.clear();
  r.state_ = HttpRequest::State::Failed;
  std::string detail = t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_easy_strerror(static_cast<CURLcode>(code)));
  // An abort from onData() reaches curl as a write error, so tooLarge is what tells it from other
  // failures.
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
    r.error_ = "answer from " + r.url_ + " is larger than " + std::to_string(settings_.maxResponseBytes) + " bytes";
  else if (code == CURLE_OPERATION_TIMEDOUT)
    r.error_ = "request to " + r.url_ + " timed out: " + detail;
  else
    r.error_ = "request to " + r.url_ + " failed: " + detail;
}

void HttpClient::collect() {
  CURLM* m = static_cast<CURLM*>(multi_);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURL* e = msg->easy_handle;
    // Read before the handle is removed, because msg does not survive curl_multi_remove_handle().
    int code = msg->data.result;
    auto it = std::find_if(transfers_.begin(), transfers_.end(), [&](auto& t) { return t->easy == e; });
    curl_multi_remove_handle(m, e);
    if (it != transfers_.end()) finish(**it, code);
    // The handle goes before the transfer that owns its error buffer.
    curl_easy_cleanup(e);
    if (it != transfers_.end()) transfers_.erase(it);
  }
}

void HttpClient::drive() {
  int running = 0;
  curl_multi_perform(static_cast<CURLM*>(multi_), &running);
  collect();
}

void HttpClient::poll() {
  if (transfers_.empty()) return;
  drive();
  // Each round waits up to 50 ms for network activity; the time-outs set in send() are what end a
  // silent transfer.
  while (settings_.finishWithinPoll && !transfers_.empty()) {
    curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, 50, nullptr);
    drive();
  }
}

}  // namespace truck
