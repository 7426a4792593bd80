// The promo_server program: serves a catalogue file on the address and port
// it is given, counts click reports, and prints them when it is stopped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/services/http_client.h"
#include "platform/services/promo_server.h"
#include "platform/scene/runtime.h"
#include "platform/temp_files.h"

// POSIX leaves this declaration to the program; it hands the test's own environment to the child.
extern char** environ;

namespace truck {
namespace {

// The program, built beside this test.
std::filesystem::path programPath() { return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "promo_server"; }

// A running promo_server with its output read through pipes.
class Program {
 public:
  // Takes the arguments by value because argv needs writable pointers into strings that live until
  // the spawn has returned.
  explicit Program(std::vector<std::string> args) {
    args.insert(args.begin(), programPath().string());
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's standard output and error become the write ends of the two pipes; the read ends
    // belong to the parent alone.
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&fa, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addclose(&fa, err[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ), 0) << argv[0];
    posix_spawn_file_actions_destroy(&fa);
    // The parent must give up its write ends. While it held them, reading would never reach end of
    // file and readAll would hang after the program had exited.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Program() {
    // stop() sets the pid to -1 once the program is reaped. The test matters because kill with -1
    // signals every process the user may signal. A program still running here, say after a failed
    // assertion, is killed and reaped.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }
  // One line of standard output (blocks until it comes or the program ends).
  std::string line() {
    // Reads one byte at a time, so nothing past the newline is taken from what stop() collects
    // later.
    std::string s;
    char c;
    while (read(out_, &c, 1) == 1 && c != '\n') s += c;
    return s;
  }
  // Signals the program, then everything it printed after and its exit status.
  int stop(int signal, std::string& out, std::string& err) {
    // Zero sends nothing and just waits for a program expected to end by itself.
    if (signal) kill(pid_, signal);
    // Each read runs until the program closes that pipe, so the output is complete before the exit
    // status is collected.
    out = readAll(out_);
    err = readAll(err_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // Death by a signal gives -1, so a result of 0 shows that the program caught the signal and
    // exited normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static std::string readAll(int fd) {
    std::string s;
    char buf[512];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, size_t(n));
    return s;
  }
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
};

class PromoServerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(programPath())) << programPath() << " is not built";
    // Lets a request complete inside the single frame that post() runs, so callers can read the
    // reply at once.
    http.settings().finishWithinPoll = true;
  }
  std::shared_ptr<HttpRequest> post(const std::string& url, const FormFields& f) {
    auto r = http.postForm(url, f);
    rt.frame(0.02f);
    return r;
  }
  Runtime rt;
  // Obtained from rt, so it has to be declared after it: members are initialised in declaration
  // order.
  HttpClient& http = HttpClient::of(rt);
  testing::TempFiles files;
};

TEST_F(PromoServerProgram, ServesItsCatalogueAndPrintsTheClicksWhenStopped) {
  files.write("icons/a.png", "picture");
  auto cat = files.write("cat.json", R"({"catalogue": "12345com.a<->A<->{base}/a.png", "icons": {"/a.png": "icons/a.png"}})");
  // A fresh program for each signal, so the click counts start from zero both times.
  for (int signal : {SIGINT, SIGTERM}) {
    // Port 0 lets the system choose a free port; the real one is read from the first line printed.
    Program p({"--port", "0", "--catalogue", cat.string()});
    std::string first = p.line();
    size_t at = first.find("http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << first;
    // The address runs up to the next space in the line.
    std::string base = first.substr(at, first.find(' ', at) - at);
    EXPECT_EQ(post(base + PromoServer::kPanelPath, {{"Action", "getApps"}})->text(),
              "12345com.a<->A<->" + base + "/a.png");
    auto icon = http.get(base + "/a.png");
    rt.frame(0.02f);
    EXPECT_EQ(icon->text(), "picture");
    for (const char* pkg : {"com.b", "com.a", "com.b", "bad\x1b[2J"})
      post(base + PromoServer::kPopupPath, {{"Action", "clickApp"}, {"package", pkg}});
    std::string out, err;
    EXPECT_EQ(p.stop(signal, out, err), 0) << err;
    // The clicks are listed in name order, not in order of arrival, with com.b counted twice. The
    // escape character is printed as the four characters \x1B, so a package name cannot send
    // control codes to the terminal.
    EXPECT_EQ(out, "promo_server: stopped; 4 clicks counted\n  bad\\x1B[2J: 1\n  com.a: 1\n  com.b: 2\n");
  }
}

TEST_F(PromoServerProgram, ListensOnTheAddressAndPortItIsGiven) {
  // A port known to be free a moment ago.
  PromoServer probe;
  // Starting a server finds a free port, and stopping it releases the port for the program.
  ASSERT_TRUE(probe.start());
  int port = probe.port();
  probe.stop();
  Program p({"--address", "127.0.0.1", "--port", std::to_string(port)});
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  // Reading the first line also waits until the program has announced itself, before any request
  // is sent.
  EXPECT_NE(p.line().find(" at " + base + " "), std::string::npos);
  // The built-in catalogue by default.
  EXPECT_EQ(post(base + PromoServer::kPopupPath, {{"Action", "getApps"}})->text().rfind("APPS1com.example.", 0), 0u);
  std::string out, err;
  EXPECT_EQ(p.stop(SIGTERM, out, err), 0);
  EXPECT_EQ(out, "promo_server: stopped; 0 clicks counted\n");
}

TEST_F(PromoServerProgram, RefusesABrokenCatalogueOrAPortInUse) {
  PromoServer taken;
  // Stays running to the end of the test, which keeps its port occupied for the last case.
  ASSERT_TRUE(taken.start());
  auto bad = files.write("bad.json", "{\"catalogue\": 1}");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  for (const Case& c : {Case{{"--catalogue", bad.string()}, "needs {\"catalogue\""},
                        Case{{"--catalogue", files.path("none.json").string()}, "none.json: no such file"},
                        Case{{"--port", std::to_string(taken.port())}, "could not listen on 127.0.0.1:"}}) {
    Program p(c.args);
    std::string out, err;
    // No signal is sent: the program has to give up by itself with status 1.
    EXPECT_EQ(p.stop(0, out, err), 1) << c.says;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace truck
