// A cpp-httplib server on 127.0.0.1 and a free port, in a thread, for the
// HTTP tests. Routes are added before start().
#pragma once
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace truck::testing {

class LoopbackServer {
 public:
  httplib::Server server;

  ~LoopbackServer() { stop(); }
  bool start() {
    // One request per connection, so stop() need not wait out keep-alives.
    server.set_keep_alive_max_count(1);
    port_ = server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }
  void stop() {
    if (!thread_.joinable()) return;
    server.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  std::thread thread_;
  int port_ = 0;
};

}  // namespace truck::testing
