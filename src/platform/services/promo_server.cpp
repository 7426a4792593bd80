/*
 * Runs an HTTP server that answers form posts on two panel paths and GET requests for icon files,
 * with handlers registered once at construction. start() binds first, so that the port is known,
 * and then accepts connections on a separate thread; stop() ends that loop and joins the thread.
 * The handlers share the catalogue, icon table, click counts and request log with the owner's
 * thread, so these are touched only under mutex_. host_ and port_ are set before the thread
 * exists.
 */
#include "platform/services/promo_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/json_file.h"

namespace truck {

namespace {

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not expanded again: "a" to "aa" turns "aba" into "aabaa".
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

std::string contentTypeOf(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // tolower() is undefined for negative values, which a plain char may hold, hence the unsigned
  // cast.
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  return "application/octet-stream";
}

}  // namespace

PromoServer::PromoServer() : server_(std::make_unique<httplib::Server>()) { install(); }

// Destroying a std::thread that is still joinable terminates the process, and the handlers use
// this object's members.
PromoServer::~PromoServer() { stop(); }

void PromoServer::setCatalogue(std::string text) {
  std::lock_guard lock(mutex_);
  catalogue_ = std::move(text);
}

void PromoServer::setIcon(std::string path, std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  icons_[std::move(path)] = std::move(file);
}

// Everything is checked before anything is applied: icons gather in a local map, so a failed load
// leaves the served catalogue and icons as they were. A successful load adds to the icon table or
// replaces entries in it, but removes none.
bool PromoServer::loadCatalogueFile(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  auto fail = [&](const std::string& why) {
    error_ = "catalogue file " + file.string() + ": " + why;
    return false;
  };
  nlohmann::json doc;
  try {
    doc = readJsonInput(file);
  } catch (const InputFileError& e) {
    error_ = std::string("catalogue file ") + e.what();
    return false;
  }
  if (!doc.is_object() || !doc.contains("catalogue") || !doc["catalogue"].is_string())
    return fail("needs {\"catalogue\": TEXT, \"icons\": {PATH: FILE}}");
  std::map<std::string, fs::path> icons;
  for (auto& [k, v] : doc.items()) {
    if (k == "catalogue") continue;
    if (k != "icons") return fail("unknown key \"" + k + "\"");
    if (!v.is_object()) return fail("\"icons\" takes an object of path to file");
    for (auto& [path, name] : v.items()) {
      if (path.empty() || path[0] != '/') return fail("icon path \"" + path + "\" must begin with /");
      if (!name.is_string()) return fail("icon " + path + " takes a file name");
      // For /data/promo.json, the name "icons/../a.png" becomes /data/a.png; an absolute name
      // replaces the folder altogether.
      fs::path f = (file.parent_path() / name.get<std::string>()).lexically_normal();
      std::error_code ec;
      // With the error_code overload a file system error counts as a missing file instead of
      // throwing.
      if (!fs::is_regular_file(f, ec)) return fail("icon " + path + ": no such file " + f.string());
      icons[path] = f;
    }
  }
  setCatalogue(doc["catalogue"].get<std::string>());
  for (auto& [path, f] : icons) setIcon(path, f);
  return true;
}

std::string PromoServer::baseUrl() const {
  bool v6 = host_.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

void PromoServer::install() {
  httplib::Server& s = *server_;
  s.set_payload_max_length(64 * 1024);
  s.set_read_timeout(5, 0);
  // One request per connection: an idle kept-alive connection would hold
  // stop() up for the keep-alive time-out.
  s.set_keep_alive_max_count(1);
  // Address reuse for a quick restart, but not the library's default port
  // sharing: a second server on a port in use must fail, not split its requests.
  s.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });

  // Both panel paths share this handler, and req.path in the log tells them apart.
  auto form = [this](const httplib::Request& req, httplib::Response& res) {
    std::string action = req.has_param("Action") ? req.get_param_value("Action") : std::string();
    std::lock_guard lock(mutex_);
    // Logged before the action is examined, so requests() also holds the posts answered with 400.
    requests_.push_back(Request{req.method, req.path, req.body, action});
    if (action == "getApps") {
      // The address is filled in for each answer, because a free port is known only after binding,
      // possibly long after setCatalogue().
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
      // Body and action stay empty, so a GET on a panel path does not count in
      // catalogueRequests().
      requests_.push_back(Request{req.method, req.path, {}, {}});
      auto it = icons_.find(req.path);
      if (it == icons_.end()) {
        res.status = 404;
        return;
      }
      // Copied so that the file can be read after the lock is released; a slow disk then does not
      // hold up other requests or the counters.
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

bool PromoServer::start() { return start("127.0.0.1", 0); }

bool PromoServer::start(const std::string& host, int port) {
  // While the server runs, a second call succeeds without looking at its host and port.
  if (running()) return true;
  if (port < 0 || port > 65535) {
    error_ = "the promotion server cannot listen on port " + std::to_string(port);
    return false;
  }
  host_ = host;
  // Both ways of binding end in one form, the bound port or a value that is not positive: a failed
  // bind to 8080 gives -1, not 8080.
  port_ = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  if (port_ <= 0) {
    port_ = 0;
    error_ = port == 0 ? "the promotion server could not bind a port on " + host
                       : "the promotion server could not listen on " + host + ":" + std::to_string(port);
    return false;
  }
  // Set when the accept loop returns. Without it, a loop that ended at once would leave the wait
  // below spinning for ever.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([this, ended] {
    server_->listen_after_bind();
    *ended = true;
  });
  // stop() only takes effect once the accept loop runs; the bound socket
  // already queues connections meanwhile.
  while (!server_->is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (*ended) {
    // A finished thread is still joinable, so running() would stay true without this join.
    thread_.join();
    error_ = "the promotion server stopped as it started";
    return false;
  }
  return true;
}

void PromoServer::stop() {
  // Makes a second stop(), or one without a start(), do nothing; the destructor relies on this.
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
  // The caller gets a copy, which it can walk while handlers go on appending to the log.
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace truck
