// A promotion server for tests, scenarios, the game's built-in default and
// tools/promo_server: it answers the catalogue and click-report form posts
// of both panel paths with a given catalogue text, counts click reports by
// package and serves icon files. It listens on 127.0.0.1 and a free port
// unless told otherwise, in a thread of its own; everything it counts is
// safe to read from the game thread.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace truck {

class PromoServer {
 public:
  // The two request paths of the more-apps panels.
  static constexpr const char* kPanelPath = "/truck/zarvik.php";
  static constexpr const char* kPopupPath = "/truck/popup/zarvik.php";

  // One request the server answered.
  struct Request {
    std::string method, path;
    std::string body;    // as sent (the form's fields in their order)
    std::string action;  // the form's "Action", for the panel paths
  };

  PromoServer();
  ~PromoServer();
  PromoServer(const PromoServer&) = delete;
  PromoServer& operator=(const PromoServer&) = delete;

  // The catalogue answer; "{base}" in it stands for baseUrl().
  void setCatalogue(std::string text);
  // Serves a file's bytes at a path ("/a.png"); read when asked for, so a
  // missing file answers 404.
  void setIcon(std::string path, std::filesystem::path file);
  // Both from a catalogue file, a JSON object
  //   {"catalogue": TEXT, "icons": {"/a.png": "icons/a.png", ...}}
  // whose icon files are relative to it; false (with error()) when the file
  // is unreadable, not of that shape or names an icon file that is missing.
  bool loadCatalogueFile(const std::filesystem::path& file);

  // Binds a free port on 127.0.0.1 and starts answering; false (with
  // error()) when it cannot.
  bool start();
  // The same on a given address and port (0: any free port).
  bool start(const std::string& host, int port);
  void stop();
  bool running() const { return thread_.joinable(); }
  int port() const { return port_; }
  // "http://HOST:PORT" of the address it listens on.
  std::string baseUrl() const;
  const std::string& error() const { return error_; }

  // Click reports received for a package, over both paths.
  int clicks(const std::string& package) const;
  std::map<std::string, int> clicksByPackage() const;
  // Catalogue requests received on a path.
  int catalogueRequests(const std::string& path) const;
  std::vector<Request> requests() const;

 private:
  void install();
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::string host_ = "127.0.0.1";
  int port_ = 0;
  std::string error_;

  mutable std::mutex mutex_;
  std::string catalogue_;
  std::map<std::string, std::filesystem::path> icons_;
  std::map<std::string, int> clicks_;
  std::vector<Request> requests_;
};

}  // namespace truck
