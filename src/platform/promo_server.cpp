/*
 * Serves a promotion catalogue and its icons over HTTP on the local machine, and keeps a record of
 * the requests its handlers receive. install() sets the handlers up at construction; start() then
 * binds a free port and runs the accept loop on thread_, and stop() ends and joins it. The
 * handlers run on the server's threads while other code fills the catalogue or reads the counts,
 * so mutex_ guards catalogue_, icons_, clicks_ and requests_.
 */
#include "platform/promo_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

namespace truck {

namespace {

// The search resumes behind the inserted text, so a replacement that itself holds the pattern is
// not replaced again. The pattern must not be empty: it would match at each position and the loop
// would not end.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

std::string contentTypeOf(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // tolower is undefined for negative char values, hence the cast; "A.PNG" thus ends up as
  // image/png.
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  return "application/octet-stream";
}

}  // namespace

PromoServer::PromoServer() : server_(std::make_unique<httplib::Server>()) { install(); }

// The thread uses this object, and destroying a joinable std::thread ends the program, so it is
// joined first.
PromoServer::~PromoServer() { stop(); }

void PromoServer::setCatalogue(std::string text) {
  std::lock_guard lock(mutex_);
  catalogue_ = std::move(text);
}

void PromoServer::setIcon(std::string path, std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  // The key is compared with the request's path as a whole, so it needs the leading slash; a
  // second call for the same path replaces the file.
  icons_[std::move(path)] = std::move(file);
}

std::string PromoServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void PromoServer::install() {
  httplib::Server& s = *server_;
  s.set_payload_max_length(64 * 1024);
  s.set_read_timeout(5, 0);
  // One request per connection: an idle kept-alive connection would hold
  // stop() up for the keep-alive time-out.
  s.set_keep_alive_max_count(1);

  auto form = [this](const httplib::Request& req, httplib::Response& res) {
    std::string action = req.has_param("Action") ? req.get_param_value("Action") : std::string();
    std::lock_guard lock(mutex_);
    // Recorded before the action is checked, so refused requests are listed too.
    requests_.push_back(Request{req.method, req.path, req.body, action});
    if (action == "getApps") {
      // Filled in per request, since the port is known only after start(): "{base}/a.png" becomes
      // the server's own address followed by "/a.png".
      res.set_content(replaceAll(catalogue_, "{base}", baseUrl()), "text/html; charset=utf-8");
    } else if (action == "clickApp") {
      if (!req.has_param("package")) {
        res.status = 400;
        res.set_content("clickApp needs a package", "text/plain");
        return;
      }
      ++clicks_[req.get_param_value("package")];
      res.set_content("ok", "text/plain");
    } else {
      res.status = 400;
      res.set_content("unknown Action \"" + action + "\"", "text/plain");
    }
  };
  s.Post(kPanelPath, form);
  s.Post(kPopupPath, form);

  s.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    std::filesystem::path file;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(Request{req.method, req.path, {}, {}});
      auto it = icons_.find(req.path);
      if (it == icons_.end()) {
        res.status = 404;
        return;
      }
      // Copied out so that the file is read below without the lock, and a slow disk does not hold
      // up the other handlers.
      file = it->second;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      res.status = 404;
      return;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    res.set_content(bytes.str(), contentTypeOf(file));
  });
}

bool PromoServer::start() {
  if (running()) return true;
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    port_ = 0;
    error_ = "the promotion server could not bind a port on 127.0.0.1";
    return false;
  }
  // Shared with the thread, which sets it when listening ends; without it the wait below would
  // spin forever if the accept loop failed at once.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([this, ended] {
    server_->listen_after_bind();
    *ended = true;
  });
  // stop() only takes effect once the accept loop runs; the bound socket
  // already queues connections meanwhile.
  while (!server_->is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (*ended) {
    // Leaves thread_ not joinable, so stop() does nothing and a later start() can assign a new
    // thread.
    thread_.join();
    error_ = "the promotion server stopped as it started";
    return false;
  }
  return true;
}

void PromoServer::stop() {
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

int PromoServer::clicks(const std::string& package) const {
  std::lock_guard lock(mutex_);
  auto it = clicks_.find(package);
  return it == clicks_.end() ? 0 : it->second;
}

std::map<std::string, int> PromoServer::clicksByPackage() const {
  // The copy is made under the lock, so the caller can walk it while requests go on arriving.
  std::lock_guard lock(mutex_);
  return clicks_;
}

int PromoServer::catalogueRequests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& r : requests_)
    if (r.path == path && r.action == "getApps") ++n;
  return n;
}

std::vector<PromoServer::Request> PromoServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace truck
