// The HTTP client against a real server on the loopback interface: form
// posts, downloads, waiting from a routine, time-outs, refused schemes and
// redirects, and the cap on answer size.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "platform/services/http_client.h"
#include "platform/scene/runtime.h"
#include "platform/loopback_server.h"

namespace truck {
namespace {

using namespace std::chrono_literals;

// Requests are handled on the server's own threads while the test thread drives the client through
// rt, so whatever the handlers share with the test (lastBody, lastContentType, release) is guarded
// by m. A test fetches through client, lets time pass with waitFor or rt.frame, and then looks at
// the request object.
struct HttpFixture : ::testing::Test {
  Runtime rt;
  testing::LoopbackServer srv;
  HttpClient* client = nullptr;
  std::string lastBody, lastContentType;

  // Held answers wait here until the test lets them go (or 5 s pass).
  std::mutex m;
  std::condition_variable cv;
  // The condition the held handlers wait for. It stays true once set, so a handler that begins to
  // wait after the notification still goes through at once.
  bool release = false;

  HttpFixture() {
    // HttpClient::of gives the client that belongs to this runtime: frames of rt drive it, and
    // settings changed through this pointer also hold for requests a script makes through its own
    // runtime().
    client = &HttpClient::of(rt);
    auto& s = srv.server;
    s.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m);
      lastBody = req.body;
      lastContentType = req.get_header_value("Content-Type");
      // httplib parses a form-encoded body into parameters, so the answer echoes the decoded
      // field: Action=getApps gives "got getApps".
      res.set_content("got " + req.get_param_value("Action"), "text/plain");
    });
    s.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
      // The length is given because the data holds a NUL: built from the bare literal, the string
      // would stop after the four bytes 0x89 P N G instead of holding all 7.
      res.set_content(std::string("\x89PNG\0\x01\xff", 7), "image/png");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such thing", "text/plain");
    });
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(m);
      // With release already set this returns at once. The 5 s cap is far beyond the limits of 200
      // ms and 1 s that the time-out tests set, so those tests end on the client's limit and not
      // on this answer.
      cv.wait_for(lock, 5s, [this] { return release; });
      res.set_content("late", "text/plain");
    });
    s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
      // Sends the head and three bytes, then stalls with the body unended. The client thus has an
      // answer under way that stops moving, unlike /slow, where nothing arrives at all.
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        sink.write("abc", 3);
        std::unique_lock lock(m);
        cv.wait_for(lock, 5s, [this] { return release; });
        sink.done();
        return true;
      });
    });
    s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      // set_content sends a Content-Length, so here the client can learn the size before the body
      // comes.
      res.set_content(std::string(5000, 'x'), "text/plain");
    });
    s.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        std::string part(1000, 'y');
        // Five parts of 1000 bytes make the same 5000 as /big, but chunked coding announces no
        // total, so the size shows only as the parts arrive.
        for (int i = 0; i < 5; ++i) sink.write(part.data(), part.size());
        sink.done();
        return true;
      });
    });
    s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    // The address is built while the request is answered, which is after start() has run.
    s.Get("/to-bytes", [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(srv.url("/bytes")); });
    // Redirects to itself, so nothing but the client's own limit on redirects can end the chain.
    s.Get("/loop", [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(srv.url("/loop")); });
    // The handlers are registered before the server starts. An ASSERT_ macro cannot stand in a
    // constructor, because it returns from the function, hence EXPECT_.
    EXPECT_TRUE(srv.start());
  }
  // Lets held handlers finish before the members go, instead of leaving them to sit out their 5 s.
  // The flag is set under the mutex so that a handler between testing it and going to sleep cannot
  // miss the notification.
  ~HttpFixture() override {
    {
      std::lock_guard lock(m);
      release = true;
    }
    cv.notify_all();
  }

  // Runs frames until the request is done (a few seconds at most).
  void waitFor(const HttpRequest& r) {
    // Bounded by real time and not by a number of frames, since the server answers in real time.
    // The 10 s leave room for the 5 s a handler may hold an answer.
    auto until = std::chrono::steady_clock::now() + 10s;
    while (!r.done() && std::chrono::steady_clock::now() < until) {
      // Frames are what move the client on; sleeping alone would never complete a request. The
      // game clock gains 0.02 s per frame while the loop sleeps about 1 ms.
      rt.frame(0.02f);
      std::this_thread::sleep_for(1ms);
    }
    // A fatal failure leaves just this helper, and the calling test goes on to its own checks.
    ASSERT_TRUE(r.done()) << "no answer from " << r.url();
  }
};

TEST_F(HttpFixture, FormPostSendsFieldsInOrderAndGivesTheText) {
  // The second value holds characters that would break the form if sent as they are: the space
  // becomes +, & becomes %26, = becomes %3D, / becomes %2F, and é becomes its two UTF-8 bytes,
  // %C3%A9.
  auto r = client->postForm(srv.url("/form"), {{"Action", "getApps"}, {"package", "com.a b&c=d/é"}});
  waitFor(*r);
  EXPECT_EQ(r->state(), HttpRequest::State::Finished);
  EXPECT_EQ(r->status(), 200);
  EXPECT_EQ(r->text(), "got getApps");
  // The handler wrote these strings on a server thread, so they are read under the same mutex.
  std::lock_guard lock(m);
  EXPECT_EQ(lastBody, "Action=getApps&package=com.a+b%26c%3Dd%2F%C3%A9");
  EXPECT_EQ(lastContentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(client->requestsSent(), 1u);
}

// Letters, digits and * - . _ stay as they are, a space becomes +, and other bytes become % with
// two upper-case hex digits. A literal plus must turn into %2B or it would read back as a space:
// "a b+c" gives a+b%2Bc. The tilde is escaped too, unlike in ordinary URL escaping, and ı takes
// two escapes because it is two bytes in UTF-8.
TEST(HttpFormEncoding, UsesTheStandardFormEncoding) {
  struct Case {
    FormFields fields;
    std::string encoded;
  } cases[] = {
      {{}, ""},
      {{{"Action", "getApps"}}, "Action=getApps"},
      {{{"a", ""}, {"b", "1"}}, "a=&b=1"},
      {{{"q", "a b+c"}}, "q=a+b%2Bc"},
      {{{"keep", "AZaz09*-._"}}, "keep=AZaz09*-._"},
      {{{"tilde~", "100%"}}, "tilde%7E=100%25"},
      {{{"t", "ı\n"}}, "t=%C4%B1%0A"},
  };
  for (auto& c : cases) EXPECT_EQ(HttpClient::formEncode(c.fields), c.encoded);
}

TEST_F(HttpFixture, GetGivesTheBytesWhole) {
  auto r = client->get(srv.url("/bytes"));
  waitFor(*r);
  ASSERT_FALSE(r->failed()) << r->error();
  // The NUL at index 4 must not end the answer, and the bytes above 0x7f must come through
  // unchanged.
  std::vector<uint8_t> want = {0x89, 'P', 'N', 'G', 0, 1, 0xff};
  EXPECT_EQ(std::vector<uint8_t>(r->bytes().begin(), r->bytes().end()), want);
}

// A 404 is still a complete answer: failed() is for requests that got none they could use, so
// callers have to look at status() themselves.
TEST_F(HttpFixture, AnErrorStatusStillFinishesWithItsBody) {
  auto r = client->get(srv.url("/missing"));
  waitFor(*r);
  EXPECT_EQ(r->state(), HttpRequest::State::Finished);
  EXPECT_EQ(r->status(), 404);
  EXPECT_EQ(r->text(), "no such thing");
}

// Sends one request from a routine and records the outcome. finished is set last, so once it reads
// true the other fields are filled in.
class Fetcher : public GameScript {
 public:
  std::string url, got;
  int framesWaited = 0;
  bool finished = false;
  void start() override { startRoutine(fetch(this)); }
  static TimedRoutine fetch(Fetcher* self) {
    // The routine keeps its own shared pointer to the request across the suspension, so the text
    // can still be read after it resumes.
    auto req = HttpClient::of(self->runtime()).get(self->url);
    // Taken before the wait, so the difference afterwards is the number of frames the routine was
    // suspended.
    uint64_t from = self->runtime().frameCount();
    co_await WaitFor{req};
    self->framesWaited = static_cast<int>(self->runtime().frameCount() - from);
    self->got = req->text();
    self->finished = true;
  }
};

TEST_F(HttpFixture, RoutineWaitsForTheAnswer) {
  auto s = std::make_unique<Scene>(rt, "Net");
  Fetcher& f = s->createNode("Fetcher").add<Fetcher>();
  // The address has to be set before frames run, because start() reads it. The reference f stays
  // good after the move below: the scene changes owner, but its nodes stay where they are.
  f.url = srv.url("/missing");
  rt.replaceScene(std::move(s));
  // Up to 2000 rounds of at least 1 ms each give the server about two seconds or more to answer.
  for (int i = 0; i < 2000 && !f.finished; ++i) {
    rt.frame(0.02f);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(f.finished);
  EXPECT_EQ(f.got, "no such thing");
}

TEST_F(HttpFixture, FinishingWithinThePollAnswersByTheNextFrame) {
  // With this setting a poll blocks until the transfer is over, which makes the number of frames
  // exact: sent in one frame, answered and the routine resumed in the next, so framesWaited is 1.
  client->settings().finishWithinPoll = true;
  auto s = std::make_unique<Scene>(rt, "Net");
  Fetcher& f = s->createNode("Fetcher").add<Fetcher>();
  f.url = srv.url("/bytes");
  rt.replaceScene(std::move(s));
  rt.frame(0.02f);  // starts, sends
  EXPECT_FALSE(f.finished);
  rt.frame(0.02f);  // the poll at its start finishes the transfer
  EXPECT_TRUE(f.finished);
  EXPECT_EQ(f.framesWaited, 1);
  EXPECT_EQ(client->inFlight(), 0u);
}

TEST_F(HttpFixture, TimeOutEndsTheRequestAsAFailure) {
  // The handler holds its answer for up to 5 s, so the 200 ms limit on the whole request ends it
  // first.
  client->settings().totalTimeoutMs = 200;
  auto r = client->get(srv.url("/slow"));
  waitFor(*r);
  EXPECT_TRUE(r->failed());
  EXPECT_NE(r->error().find("timed out"), std::string::npos) << r->error();
  EXPECT_TRUE(r->text().empty());
}

TEST_F(HttpFixture, TimeOutAlsoBoundsAPollThatWaitsForCompletion) {
  client->settings().totalTimeoutMs = 200;
  client->settings().finishWithinPoll = true;
  auto r = client->get(srv.url("/slow"));
  // A single frame has to be enough. The poll inside it waits for the transfer, and the time-out
  // is what keeps that wait from lasting as long as the server likes.
  rt.frame(0.02f);
  ASSERT_TRUE(r->done());
  EXPECT_NE(r->error().find("timed out"), std::string::npos) << r->error();
}

TEST_F(HttpFixture, StalledTransferFailsOnTheLowSpeedLimit) {
  // Three bytes and then silence stay under 100 bytes for a second, so the transfer is given up
  // while the server still holds the connection open. The "abc" that did arrive is not handed out
  // as text.
  client->settings().lowSpeedBytes = 100;
  client->settings().lowSpeedSeconds = 1;
  auto r = client->get(srv.url("/trickle"));
  waitFor(*r);
  EXPECT_TRUE(r->failed());
  EXPECT_NE(r->error().find("timed out"), std::string::npos) << r->error();
  EXPECT_TRUE(r->text().empty());
}

// A listening socket that never accepts, its queue already full: further
// connections on the loopback get no answer to their SYN.
struct BlackHole {
  int fd = -1, filler = -1;
  int port = 0;
  BlackHole() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 0);
    // The port was left at 0, so the system picked a free one at bind; getsockname reads back
    // which.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    // On Linux a backlog of 0 still leaves room for one waiting connection. This socket takes that
    // place.
    filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~BlackHole() {
    ::close(filler);
    ::close(fd);
  }
};

TEST_F(HttpFixture, ConnectionThatNeverOpensFailsOnTheConnectTimeOut) {
  // Has to live until the wait is over: closing its sockets would get later attempts refused at
  // once instead of left unanswered.
  BlackHole hole;
  client->settings().connectTimeoutMs = 200;
  auto r = client->get("http://127.0.0.1:" + std::to_string(hole.port) + "/x");
  waitFor(*r);
  EXPECT_TRUE(r->failed());
  EXPECT_NE(r->error().find("timed out"), std::string::npos) << r->error();
}

TEST_F(HttpFixture, UnreachablePortFailsWithAReason) {
  // Read while the server is up. After stop() the port has no listener, so the connection is
  // refused instead of running into a time-out.
  int port = srv.port();
  srv.stop();
  auto r = client->get("http://127.0.0.1:" + std::to_string(port) + "/bytes");
  waitFor(*r);
  EXPECT_TRUE(r->failed());
  EXPECT_FALSE(r->error().empty());
}

TEST_F(HttpFixture, OnlyHttpAndHttpsAreEverFetched) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "not a url"}) {
    SCOPED_TRACE(url);
    auto r = client->get(url);
    // The refusal happens inside get() itself: the request is already done before any frame runs,
    // and nothing counts as sent.
    EXPECT_TRUE(r->done());
    EXPECT_TRUE(r->failed());
    EXPECT_FALSE(r->error().empty());
  }
  EXPECT_EQ(client->requestsSent(), 0u);
}

TEST_F(HttpFixture, RedirectToAFileAddressIsRefused) {
  auto r = client->get(srv.url("/to-file"));
  waitFor(*r);
  EXPECT_TRUE(r->failed());
  EXPECT_TRUE(r->text().empty());
  // The first address is plain http, so the refusal comes at the redirect, and the message has to
  // name the scheme that was turned down.
  EXPECT_NE(r->error().find("file"), std::string::npos) << r->error();
}

TEST_F(HttpFixture, RedirectsWithinHttpAreFollowedUpToTheLimit) {
  auto ok = client->get(srv.url("/to-bytes"));
  waitFor(*ok);
  ASSERT_FALSE(ok->failed()) << ok->error();
  EXPECT_EQ(ok->finalUrl(), srv.url("/bytes"));
  EXPECT_EQ(ok->bytes().size(), 7u);

  // Settings can change between requests; the new limit applies to the next get().
  client->settings().maxRedirects = 3;
  auto loop = client->get(srv.url("/loop"));
  waitFor(*loop);
  EXPECT_TRUE(loop->failed());
}

TEST_F(HttpFixture, AnswerLargerThanTheCapFails) {
  client->settings().maxResponseBytes = 4096;
  for (const char* path : {"/big", "/big-chunked"}) {
    // Both ways of learning the size must end alike: 5000 bytes against a cap of 4096 fail, and
    // the part already received is dropped.
    SCOPED_TRACE(path);
    auto r = client->get(srv.url(path));
    waitFor(*r);
    EXPECT_TRUE(r->failed());
    EXPECT_NE(r->error().find("larger than 4096 bytes"), std::string::npos) << r->error();
    EXPECT_TRUE(r->bytes().empty());
  }
  // The cap is inclusive: an answer of exactly 5000 bytes still passes.
  client->settings().maxResponseBytes = 5000;
  auto fits = client->get(srv.url("/big-chunked"));
  waitFor(*fits);
  EXPECT_FALSE(fits->failed()) << fits->error();
  EXPECT_EQ(fits->text().size(), 5000u);
}

TEST_F(HttpFixture, ShuttingTheClientDownFailsWhatIsInFlight) {
  // Declared outside the block so that the request outlives its client and can be examined
  // afterwards.
  std::shared_ptr<HttpRequest> r;
  {
    HttpClient own;
    r = own.get(srv.url("/slow"));
    // This client is not tied to a runtime, so no frame polls it; one poll by hand stands in for
    // that before the client is destroyed.
    own.poll();
  }
  EXPECT_TRUE(r->failed());
  EXPECT_FALSE(r->error().empty());
}

}  // namespace
}  // namespace truck
