// The HTTP client in a browser: each request is a fetch() of the page's,
// held to the same limits as the desktop's client: a time-out for the
// answer to begin and one for the whole of it, a floor on the transfer
// speed, a cap on the answer's size, and only http and https addresses.
// The browser follows redirects itself (at most 20, to http or https) and
// sends its own user agent.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <algorithm>

#include "platform/services/http_client.h"

// clang-format off
EM_JS(int, truck_fetch_start, (const char* methodPtr, const char* urlPtr, const char* bodyPtr, int connectMs,
                                int totalMs, int lowBytes, int lowSeconds, int maxBytes), {
  const method = UTF8ToString(methodPtr), url = UTF8ToString(urlPtr), body = UTF8ToString(bodyPtr);
  Module.truckFetches = Module.truckFetches || new Map();
  Module.truckFetchNext = (Module.truckFetchNext || 0) + 1;
  const id = Module.truckFetchNext;
  const t = { state: 0, status: 0, finalUrl: url, body: null, error: "" };
  Module.truckFetches.set(id, t);
  const ctl = new AbortController();
  const timers = [];
  const end = () => { timers.forEach(clearTimeout); timers.forEach(clearInterval); };
  const fail = (msg) => {
    if (t.state) return;
    t.state = 2; t.error = msg; t.body = null;
    end();
    ctl.abort();
  };
  timers.push(setTimeout(() => fail("request to " + url + " timed out: no answer within " + connectMs + " ms"), connectMs));
  timers.push(setTimeout(() => fail("request to " + url + " timed out: not answered whole within " + totalMs + " ms"), totalMs));
  const tooLarge = () => fail("answer from " + url + " is larger than " + maxBytes + " bytes");
  const init = { method: method, signal: ctl.signal, redirect: "follow", credentials: "omit", cache: "no-store" };
  if (method === "POST") {
    init.body = body;
    init.headers = { "Content-Type": "application/x-www-form-urlencoded" };
  }
  fetch(url, init).then(async (r) => {
    clearTimeout(timers[0]);
    t.status = r.status;
    t.finalUrl = r.url || url;
    const declared = Number(r.headers.get("Content-Length"));
    if (declared > maxBytes) return tooLarge();
    const reader = r.body.getReader();
    const chunks = [];
    let size = 0, recent = 0;
    // The transfer fails when slower than lowBytes a second for lowSeconds.
    timers.push(setInterval(() => {
      if (recent < lowBytes * lowSeconds)
        fail("request to " + url + " failed: slower than " + lowBytes + " bytes a second for " + lowSeconds + " s");
      recent = 0;
    }, lowSeconds * 1000));
    for (;;) {
      const { done, value } = await reader.read();
      if (t.state) return;
      if (done) break;
      size += value.length;
      recent += value.length;
      if (size > maxBytes) return tooLarge();
      chunks.push(value);
    }
    const all = new Uint8Array(size);
    let at = 0;
    for (const c of chunks) { all.set(c, at); at += c.length; }
    t.body = all;
    t.state = 1;
    end();
  }).catch((e) => fail("request to " + url + " failed: " + ((e && e.message) || String(e))));
  return id;
});

// 0 pending, 1 finished, 2 failed.
EM_JS(int, truck_fetch_state, (int id), { return Module.truckFetches.get(id).state; });
EM_JS(int, truck_fetch_status, (int id), { return Module.truckFetches.get(id).status; });
// Sizes in bytes of the body, final address and error; then the copies.
EM_JS(int, truck_fetch_size, (int id, int which), {
  const t = Module.truckFetches.get(id);
  if (which === 0) return t.body ? t.body.length : 0;
  return lengthBytesUTF8(which === 1 ? t.finalUrl : t.error) + 1;
});
EM_JS(void, truck_fetch_copy, (int id, int which, char* out, int size), {
  const t = Module.truckFetches.get(id);
  if (which === 0) { if (t.body) HEAPU8.set(t.body, out); return; }
  stringToUTF8(which === 1 ? t.finalUrl : t.error, out, size);
});
EM_JS(void, truck_fetch_forget, (int id), { Module.truckFetches.delete(id); });
// The scheme of an address the browser can parse, lower-cased; "" otherwise.
EM_JS(int, truck_url_scheme, (const char* urlPtr, char* out, int size), {
  let scheme = "";
  try { scheme = new URL(UTF8ToString(urlPtr)).protocol.replace(/:$/, "").toLowerCase(); } catch (e) {}
  stringToUTF8(scheme, out, size);
  return scheme.length;
});
// clang-format on

namespace truck {

namespace {

std::string fetchText(int id, int which) {
  int n = truck_fetch_size(id, which);
  std::string s(static_cast<size_t>(n), '\0');
  truck_fetch_copy(id, which, s.data(), n);
  s.resize(static_cast<size_t>(std::max(0, n - 1)));
  return s;
}

}  // namespace

struct HttpClient::Transfer {
  int id = 0;
  std::shared_ptr<HttpRequest> req;
};

HttpClient::HttpClient() : HttpClient(Settings{}) {}

HttpClient::HttpClient(Settings s) : settings_(std::move(s)) {}

HttpClient::~HttpClient() {
  for (auto& t : transfers_) {
    truck_fetch_forget(t->id);
    t->req->body_.clear();
    t->req->error_ = "the HTTP client was shut down before " + t->req->url_ + " answered";
    t->req->state_ = HttpRequest::State::Failed;
  }
}

std::string HttpClient::schemeOf(const std::string& url) {
  char scheme[32] = {};
  truck_url_scheme(url.c_str(), scheme, sizeof scheme);
  return scheme;
}

std::string HttpClient::send(const std::shared_ptr<HttpRequest>& req, std::string body) {
  auto t = std::make_unique<Transfer>();
  t->req = req;
  auto ms = [](long v) { return static_cast<int>(std::clamp<long>(v, 1, 1L << 30)); };
  t->id = truck_fetch_start(req->method_.c_str(), req->url_.c_str(), body.c_str(), ms(settings_.connectTimeoutMs),
                            ms(settings_.totalTimeoutMs), static_cast<int>(settings_.lowSpeedBytes),
                            ms(settings_.lowSpeedSeconds),
                            static_cast<int>(std::min<size_t>(settings_.maxResponseBytes, 1u << 30)));
  transfers_.push_back(std::move(t));
  return "";
}

void HttpClient::finish(Transfer& t, int state) {
  HttpRequest& r = *t.req;
  r.status_ = truck_fetch_status(t.id);
  r.finalUrl_ = fetchText(t.id, 1);
  if (state == 1) {
    r.body_.resize(static_cast<size_t>(truck_fetch_size(t.id, 0)));
    truck_fetch_copy(t.id, 0, r.body_.data(), static_cast<int>(r.body_.size()));
    r.state_ = HttpRequest::State::Finished;
  } else {
    r.body_.clear();
    r.error_ = fetchText(t.id, 2);
    r.state_ = HttpRequest::State::Failed;
  }
  truck_fetch_forget(t.id);
}

void HttpClient::collect() {
  std::erase_if(transfers_, [&](std::unique_ptr<Transfer>& t) {
    int state = truck_fetch_state(t->id);
    if (state == 0) return false;
    finish(*t, state);
    return true;
  });
}

void HttpClient::drive() { collect(); }

// Answers arrive between frames; a browser cannot wait for them within one,
// so finishWithinPoll has nothing to hold here.
void HttpClient::poll() { drive(); }

}  // namespace truck
#endif
