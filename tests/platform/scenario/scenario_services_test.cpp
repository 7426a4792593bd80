// The scenario keys and steps of the outside services and of touch and drag
// input, run against a probe component that reports through the log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "platform/services/ad_service.h"
#include "platform/services/game_settings.h"
#include "platform/services/http_client.h"
#include "platform/services/promo_service.h"
#include "platform/scene/runtime.h"
#include "platform/scenario/scenario.h"

namespace truck {
namespace {

// Runs short JSON scenarios against a probe component and checks what the probe logs, what is
// stored or opened, and how bad input is reported. ServiceScenario::run() joins header keys, a
// fixed scene and the steps into one document and hands it to runScenario(). Steps call the
// probe's operations by name, the services answer through callbacks or awaited requests, and the
// probe turns each outcome into a log line for a later expect step to match. This helper swaps the
// changing server address for a fixed mark in such a line; its search resumes after the inserted
// text, and from must not be empty.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// Its log wording is a contract with the expect steps below: changing a string here means changing
// the matching scenario text.
class ServiceProbe : public GameScript {
 public:
  std::string path = "/truck/zarvik.php";
  std::string icon = "/a.png";

  void say(std::string line) { runtime().log().line(std::move(line)); }
  void reward() {
    // The callback holds a Link instead of a bare this and tests it first, so an answer that
    // arrives once the Link is empty logs nothing.
    AdService::of(runtime()).showRewardedVideo([self = Link<ServiceProbe>(this)](bool done, std::string from) {
      if (self) self->say(std::string("rewarded ") + (done ? "True" : "False") + " from " + from);
    });
  }
  void initPromo() {
    PromoService::of(runtime()).initialize([self = Link<ServiceProbe>(this)](bool ok, std::string error) {
      if (self) self->say(ok ? "promo ready" : "promo failed: " + error);
    });
  }
  void showPromo() {
    PromoService::of(runtime()).showPopup([self = Link<ServiceProbe>(this)](bool clicked, std::string name) {
      if (self) self->say(clicked ? "popup clicked " + name : "popup closed");
    });
  }
  void fetch() { startRoutine(fetchAll(this)); }
  // A coroutine with two waits: the catalogue request must finish before the icon request is even
  // sent, so the two answers are logged in that order and in different frames.
  static TimedRoutine fetchAll(ServiceProbe* self) {
    Runtime& rt = self->runtime();
    // Copied into the coroutine, so both requests and the replacement below use the same address
    // across the waits.
    std::string base = GameSettings::of(rt).promoServerBase;
    auto list = HttpClient::of(rt).postForm(base + self->path, {{"Action", "getApps"}});
    co_await WaitFor{list};
    // The address is put back to {base} so that the expected line can be written as a constant.
    self->say("catalogue " + replaceAll(list->text(), base, "{base}"));
    auto bytes = HttpClient::of(rt).get(base + self->icon);
    co_await WaitFor{bytes};
    self->say("icon " + std::to_string(bytes->status()) + " " + bytes->text());
  }
  void update() override {
    Input& in = runtime().input();
    // Phases are logged as their enum numbers; the touch test expects 0 for began, 1 for moved and
    // 3 for ended. Casting to int cuts off fractions of positions and deltas.
    for (auto& t : in.touches())
      say("touch " + std::to_string(t.fingerId) + " " + std::to_string(static_cast<int>(t.phase)) + " at " +
          std::to_string(static_cast<int>(t.position.x)) + "," + std::to_string(static_cast<int>(t.position.y)) +
          " by " + std::to_string(static_cast<int>(t.deltaPosition.x)) + "," +
          std::to_string(static_cast<int>(t.deltaPosition.y)));
    // Only the beginning of a drag on the probe's own node is logged; a null result means there
    // was none this frame.
    if (const DragEvent* e = in.dragOn(node(), DragPhase::Begin))
      say("drag " + std::to_string(static_cast<int>(e->delta.x)) + "," + std::to_string(static_cast<int>(e->delta.y)));
  }
  // The names given here are what the "op" of a call step refers to, and path and icon become
  // fields a scene can set.
  void describe(Describer& d) override {
    d.field("path", path).field("icon", icon)
     .call("reward", &ServiceProbe::reward).call("initPromo", &ServiceProbe::initPromo)
     .call("showPromo", &ServiceProbe::showPromo).call("fetch", &ServiceProbe::fetch);
  }
};

struct ServiceScenario : ::testing::Test {
  // Process id plus test name keeps the directories of tests apart, even when several test
  // processes run at once.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("truck_services_" + std::to_string(::getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  ServiceScenario() { std::filesystem::create_directories(dir); }
  ~ServiceScenario() override { std::filesystem::remove_all(dir); }

  // A scenario over a one-node scene holding the probe.
  ScenarioResult run(Json header, Json steps) {
    // The header becomes the document itself, so keys such as "adverts" sit at top level beside
    // "scene" and "steps".
    Json doc = std::move(header);
    doc["scene"] = Json::parse(R"({"name": "Probe", "nodes": [
      {"name": "Probe", "components": [{"type": "ServiceProbe"}]},
      {"name": "Viewer", "components": [{"type": "RectTransform", "size": [200, 100]}], "position": [300, 200, 0]}]})");
    doc["steps"] = std::move(steps);
    ScenarioOptions o;
    // The scene names its component type as text, so ServiceProbe has to be registered under
    // exactly that name.
    o.registerTypes = [](TypeRegistry& r) { r.add<ServiceProbe>("ServiceProbe"); };
    // The document is passed in memory and the helper writes no scenario file; the path places it
    // in dir, where the icon test puts its a.png.
    return runScenario(doc, dir / "probe.scenario.json", o);
  }
  static std::string messages(const ScenarioResult& r) {
    std::string all;
    for (auto& m : r.messages) all += m + "\n";
    return all;
  }
};

TEST_F(ServiceScenario, AdvertsEndAsTheHeaderAndLaterStepsSay) {
  // The header decides the first advert and each later step the ones after it. The log is kept
  // across steps, so the last expectation counts the first and the third reward: 2.
  auto r = run({{"adverts", "complete"}}, Json::parse(R"([
    {"call": "/Probe", "op": "reward"},
    {"expect": {"log": "rewarded True from TestNetwork"}},
    {"adverts": "abort"},
    {"call": "/Probe", "op": "reward"},
    {"expect": {"log": "rewarded False from TestNetwork"}},
    {"adverts": "complete"},
    {"call": "/Probe", "op": "reward"},
    {"expect": {"log": "rewarded True from TestNetwork", "count": 2}}
  ])"));
  EXPECT_TRUE(r.passed) << messages(r);
}

TEST_F(ServiceScenario, AdvertsStepReplacesTheSimulatedNetwork) {
  // No "adverts" key in the header here: the step alone has to settle the outcome.
  auto r = run(Json::object(), Json::parse(R"([
    {"adverts": "abort"},
    {"call": "/Probe", "op": "reward"},
    {"expect": {"log": "rewarded False from TestNetwork"}}
  ])"));
  EXPECT_TRUE(r.passed) << messages(r);
}

TEST_F(ServiceScenario, PromoInitialisationEndsAsTheHeaderSays) {
  struct Case {
    bool init;
    const char* line;
  } cases[] = {{true, "promo ready"}, {false, "promo failed: Initialization failed"}};
  for (auto& c : cases) {
    auto r = run({{"promoInit", c.init}}, Json::array({
        {{"call", "/Probe"}, {"op", "initPromo"}},
        {{"expect", {{"log", c.line}}}},
    }));
    EXPECT_TRUE(r.passed) << messages(r);
  }
}

TEST_F(ServiceScenario, PopupOpensThePromotedAppOrCloses) {
  // The popup is closed first, because the missing promoClick can only be checked before a click
  // has stored it. Opening the app then stores 1 and opens the store page.
  auto r = run({{"promoInit", true}}, Json::parse(R"([
    {"call": "/Probe", "op": "initPromo"},
    {"call": "/Probe", "op": "showPromo"},
    {"promoPopup": "close"},
    {"expect": {"log": "popup closed"}},
    {"expect": {"store": {"missing": ["promoClick"]}}},
    {"call": "/Probe", "op": "showPromo"},
    {"promoPopup": "openApp"},
    {"expect": {"log": "popup clicked more_trucks"}},
    {"expect": {"store": {"int": {"promoClick": 1}}}},
    {"expect": {"opened": "market://details?id=com.example.moretrucks"}}
  ])"));
  EXPECT_TRUE(r.passed) << messages(r);
}

TEST_F(ServiceScenario, ActingOnAPopupThatIsNotOpenFails) {
  auto r = run({{"promoInit", true}}, Json::parse(R"([{"promoPopup": "openApp"}])"));
  ASSERT_FALSE(r.passed);
  // Steps are numbered from 1 in messages, and the failing step is quoted as compact JSON.
  EXPECT_NE(messages(r).find("step 1 {\"promoPopup\":\"openApp\"}: no promotion popup is open"), std::string::npos)
      << messages(r);
}

TEST_F(ServiceScenario, PromoServerAnswersAtTheGamesSettingAndRequestsAreCounted) {
  // The temporary stream is destroyed at the end of this statement, which writes the file out
  // before the scenario starts.
  std::ofstream(dir / "a.png", std::ios::binary) << "PNGDATA";
  // The first frame completes the catalogue request and lets the probe send the icon request,
  // which the second frame completes. That makes 2 requests in total, checked once as an exact
  // number and once as a range from 1 to 2.
  auto r = run({{"promoServer", {{"catalogue", "12345com.a<->App A<->{base}/a.png"}, {"icons", {{"/a.png", "a.png"}}}}}},
               Json::parse(R"([
    {"expect": {"requests": 0}},
    {"call": "/Probe", "op": "fetch"},
    {"frames": 1},
    {"expect": {"log": "catalogue 12345com.a<->App A<->{base}/a.png"}},
    {"frames": 1},
    {"expect": {"log": "icon 200 PNGDATA"}},
    {"expect": {"requests": 2}},
    {"expect": {"requests": {"min": 1, "max": 2}}}
  ])"));
  EXPECT_TRUE(r.passed) << messages(r);
}

TEST_F(ServiceScenario, RequestsExpectationSaysWhatItFound) {
  auto r = run(Json::object(), Json::parse(R"([{"expect": {"requests": 3}}])"));
  ASSERT_FALSE(r.passed);
  EXPECT_NE(messages(r).find("expected the number of HTTP requests sent to be 3, found 0"), std::string::npos)
      << messages(r);
}

TEST_F(ServiceScenario, TouchAndDragStepsFillTheNextFramesInput) {
  // A moved touch gives only a delta, added to the last position: 100,50 plus 12,-4 is 112,46.
  // Ending keeps that position with a zero delta. Finger 2 gets no step before the next frame, yet
  // is still reported there, with phase 2. One touch step may carry several fingers as an array.
  auto r = run(Json::object(), Json::parse(R"([
    {"touch": {"finger": 1, "phase": "began", "position": [100, 50]}},
    {"frames": 1},
    {"expect": {"log": "touch 1 0 at 100,50 by 0,0"}},
    {"touch": {"finger": 1, "phase": "moved", "delta": [12, -4]}},
    {"frames": 1},
    {"expect": {"log": "touch 1 1 at 112,46 by 12,-4"}},
    {"touch": [{"finger": 1, "phase": "ended"}, {"finger": 2, "phase": "began", "position": [5, 5]}]},
    {"frames": 1},
    {"expect": {"log": "touch 1 3 at 112,46 by 0,0"}},
    {"expect": {"log": "touch 2 0 at 5,5 by 0,0"}},
    {"frames": 1},
    {"expect": {"log": "touch 2 2 at 5,5 by 0,0"}},
    {"drag": "/Probe", "delta": [-30, 2]},
    {"frames": 1},
    {"expect": {"log": "drag -30,2"}}
  ])"));
  EXPECT_TRUE(r.passed) << messages(r);
}

TEST_F(ServiceScenario, BadServiceValuesFailNamingTheStep) {
  // The first three cases fail on a header value with no steps at all, the others on their single
  // step. Each message is only a fragment that must occur somewhere in the result.
  struct Case {
    Json header, steps;
    const char* message;
  } cases[] = {
      {{{"adverts", "maybe"}}, Json::array(), "\"adverts\" takes \"complete\" or \"abort\", found \"maybe\""},
      {{{"promoInit", "yes"}}, Json::array(), "\"promoInit\" takes true or false"},
      {{{"promoServer", {{"icons", {{"/x.png", "missing.png"}}}}}}, Json::array(), "icon /x.png: no such file"},
      {Json::object(), Json::parse(R"([{"touch": {"phase": "moved", "delta": [1, 1]}}])"),
       "finger 0 is not on the screen"},
      {Json::object(), Json::parse(R"([{"touch": {"phase": "wiggle", "position": [1, 1]}}])"), "\"phase\" takes"},
      {Json::object(), Json::parse(R"([{"drag": "/Nowhere", "delta": [1, 1]}])"), "no node at /Nowhere"},
      {Json::object(), Json::parse(R"([{"promoPopup": "dance"}])"), "\"promoPopup\" takes \"openApp\" or \"close\""},
  };
  for (auto& c : cases) {
    auto r = run(c.header, c.steps);
    // Expectations rather than assertions, so one failing case does not hide the cases after it.
    EXPECT_FALSE(r.passed);
    EXPECT_NE(messages(r).find(c.message), std::string::npos) << messages(r);
  }
}

}  // namespace
}  // namespace truck
