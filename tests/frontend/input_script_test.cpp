// Recorded input files: the shorthands a person writes, what a recording
// writes and reads back, and the messages a broken file gets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "frontend/input_script.h"
#include "platform/input/key_names.h"

namespace truck {
namespace {

using Kind = InputEvent::Kind;

// Parses input scripts from text and from files and checks the events they expand to, the round
// trip through save() and load(), and the exact wording of refusals. parse() works on JSON in
// memory under the fixed name replay.json, which is why that name opens the expected messages, and
// failure() turns a refusal into a string to compare. The last test goes through load() instead,
// because its faults lie in the file itself: its type, its size, its nesting or its absence.
InputScript parse(const char* text) { return InputScript::parse(Json::parse(text), "replay.json"); }

// Catches InputScriptError alone, so another kind of exception still fails the test. A text that
// parses gives "(no error)", which matches no expected message and shows up as a plain mismatch.
std::string failure(const char* text) {
  try {
    parse(text);
  } catch (const InputScriptError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(InputScript, ShorthandsBecomeTheEventsTheyStandFor) {
  // With dt 0.02, time 1.0 is frame 50. A key without "hold" comes up on the next frame, while "w"
  // held for 100 goes down at 40 and up at 140, after everything else. The drag presses at 60,
  // moves on each of its 4 frames, 61 to 64, and releases at 65.
  InputScript s = parse(R"({"dt": 0.02, "events": [
    {"frame": 30, "click": "/Canvas/Play"},
    {"frame": 40, "key": "w", "hold": 100},
    {"time": 1.0, "key": "R"},
    {"frame": 60, "drag": {"from": [100, 100], "to": [200, 100], "frames": 4}},
    {"frame": 70, "scroll": -2, "position": [5, 6]},
    {"frame": 80, "text": "34 TR"}]})");
  EXPECT_FLOAT_EQ(s.dt, 0.02f);
  struct Want {
    uint64_t frame;
    Kind kind;
    const char* key;
  };
  // In frame order; one frame's events keep the order they were written in;
  // key names in any case are the keys' own.
  std::vector<Want> want = {{30, Kind::PointerDown, ""}, {31, Kind::PointerUp, ""}, {40, Kind::KeyDown, "w"},
                            {50, Kind::KeyDown, "r"},    {51, Kind::KeyUp, "r"},     {60, Kind::PointerDown, ""},
                            {61, Kind::PointerMove, ""}, {62, Kind::PointerMove, ""}, {63, Kind::PointerMove, ""},
                            {64, Kind::PointerMove, ""}, {65, Kind::PointerUp, ""},   {70, Kind::Scroll, ""},
                            {80, Kind::Text, "34 TR"},   {140, Kind::KeyUp, "w"}};
  // Stops the test on a mismatch, because the loop below indexes both lists by the size of want.
  ASSERT_EQ(s.events.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.events[i].frame, want[i].frame);
    EXPECT_EQ(s.events[i].event.kind, want[i].kind);
    EXPECT_EQ(s.events[i].event.key, want[i].key);
  }
  EXPECT_EQ(s.events[0].event.target, "/Canvas/Play");
  // Event 7 is the second of four moves, so x is 100 + 100 * 2/4 = 150. Event 10 is the release,
  // at the end point.
  EXPECT_EQ(s.events[7].event.position, Vec2(150, 100));  // half way along the drag
  EXPECT_EQ(s.events[10].event.position, Vec2(200, 100));
  EXPECT_EQ(s.events[11].event.amount, -2.f);
  EXPECT_EQ(s.events[11].event.position, Vec2(5, 6));
  // One past the last event's frame, the key release at 140.
  EXPECT_EQ(s.length(), 141u);
}

TEST(InputScript, ARecordingReadsBackAsTheSameEvents) {
  InputScript s;
  s.dt = 1.f / 30.f;
  s.screen = {1024, 768};
  // Frames 8 and 9 hold two events each, so a lost order within a frame would show. The text is
  // outside ASCII and must survive the file's encoding. The touches lie beyond the 1024-wide
  // screen and must come back unclamped.
  s.events = {{0, {Kind::KeyDown, "left ctrl"}},
              {3, {Kind::PointerDown, "", {10.5f, 20.25f}, 0}},
              {4, {Kind::PointerMove, "", {30, 40}}},
              {5, {Kind::PointerUp, "", {30, 40}, 1}},
              {6, {Kind::Scroll, "", {1, 2}, 0, 3.f}},
              {7, {Kind::Text, "İş"}},
              {8, {Kind::TouchDown, "", {1200, 80}, 0, 0.f, {}, 3}},
              {8, {Kind::TouchMove, "", {1100, 90}, 0, 0.f, {}, 3}},
              {9, {Kind::TouchUp, "", {1100, 90}, 0, 0.f, {}, 3}},
              {9, {Kind::KeyUp, "left ctrl"}}};
  auto file = std::filesystem::temp_directory_path() / "truck_input_script_test.json";
  s.save(file);
  InputScript back = InputScript::load(file);
  std::filesystem::remove(file);
  EXPECT_FLOAT_EQ(back.dt, s.dt);
  EXPECT_EQ(back.screen, s.screen);
  ASSERT_EQ(back.events.size(), s.events.size());
  for (size_t i = 0; i < s.events.size(); ++i) {
    SCOPED_TRACE(i);
    const InputEvent &a = s.events[i].event, &b = back.events[i].event;
    EXPECT_EQ(back.events[i].frame, s.events[i].frame);
    EXPECT_EQ(b.kind, a.kind);
    EXPECT_EQ(b.key, a.key);
    // Positions may lose a little precision in the file; the other fields must match exactly.
    EXPECT_NEAR(b.position.x, a.position.x, 0.05f);
    EXPECT_NEAR(b.position.y, a.position.y, 0.05f);
    EXPECT_EQ(b.button, a.button);
    EXPECT_EQ(b.amount, a.amount);
    EXPECT_EQ(b.finger, a.finger);
  }
}

TEST(InputScript, BrokenFilesAreRefusedNamingTheEventAndTheFault) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"([1, 2])", "replay.json: an input file is a JSON object {\"events\": [...]}"},
      {R"({"events": 3})", "replay.json: needs \"events\", a list"},
      {R"({"events": [], "speed": 2})", "replay.json: unknown key \"speed\" (expected \"dt\", \"screen\", \"events\")"},
      {R"({"dt": 0, "events": []})", "replay.json: \"dt\" expects a frame time from 0.0001 to 1 seconds, found 0"},
      {R"({"dt": 1e-30, "events": []})",
       "replay.json: \"dt\" expects a frame time from 0.0001 to 1 seconds, found 1e-30"},
      {R"({"events": [{"time": 1e30, "key": "w"}]})",
       "replay.json: event 1: \"time\" expects seconds from the start (at most 100000000 frames), found 1e+30"},
      {R"({"events": [{"frame": 1, "click": [1e300, 2]}]})",
       "replay.json: event 1: \"click\" expects [x, y] in screen pixels, found [1e+300,2]"},
      {R"({"events": [{"frame": 1, "drag": {"from": [0, 0], "to": [1, 1], "frames": 100000000}}]})",
       "replay.json: event 1: \"frames\" of a drag is at most 100000"},
      {R"({"events": [{"frame": 2147483648, "key": "w"}]})",
       "replay.json: event 1: \"frame\" expects a whole number from 0, found 2147483648"},
      {R"({"events": [{"key": "w"}]})", "replay.json: event 1: needs \"frame\" (or \"time\")"},
      {R"({"events": [{"frame": -1, "key": "w"}]})",
       "replay.json: event 1: \"frame\" expects a whole number from 0, found -1"},
      {R"({"events": [{"frame": 1, "key": "w"}, {"frame": 2, "pointer": "press", "position": [1, 2]}]})",
       "replay.json: event 2: \"pointer\" expects \"down\", \"move\" or \"up\", found \"press\""},
      {R"({"events": [{"frame": 1, "pointer": "down"}]})", "replay.json: event 1: needs \"position\""},
      {R"({"events": [{"frame": 1, "click": [1]}]})",
       "replay.json: event 1: \"click\" expects [x, y] in screen pixels, found [1]"},
      {R"({"events": [{"frame": 1, "click": "Canvas"}]})",
       "replay.json: event 1: \"click\" expects a node path such as \"/Canvas/Play\", found \"Canvas\""},
      {R"({"events": [{"frame": 1, "key": "w", "text": "a"}]})",
       "replay.json: event 1: needs exactly one of \"key\", \"pointer\", \"click\", \"drag\", \"scroll\", \"text\", "
       "\"touch\""},
      {R"({"events": [{"frame": 1, "touch": "down", "position": [1, 2]}]})", "replay.json: event 1: needs \"finger\""},
      {R"({"events": [{"frame": 1, "touch": "tap", "finger": 1, "position": [1, 2]}]})",
       "replay.json: event 1: \"touch\" expects \"down\", \"move\" or \"up\", found \"tap\""},
      {R"({"events": [{"frame": 1, "key": "w", "hold": 0}]})",
       "replay.json: event 1: \"hold\" expects a whole number from 1, found 0"},
      {R"({"events": [{"frame": 1, "keys": "w"}]})", "replay.json: event 1: unknown key \"keys\""},
      {R"({"events": [{"frame": 1, "drag": {"from": [0, 0], "to": [1, 1], "speed": 3}}]})",
       "replay.json: event 1: unknown key \"speed\" in \"drag\""},
  };
  // Messages are compared whole, and events in them count from 1. Some rows also fix which fault
  // is named first: an event with "keys" and no valid action is told about the unknown key, not
  // about the missing action. The huge numbers are legal JSON, but 1e300 does not fit a float and
  // 1e30 seconds is far beyond the frame limit.
  for (auto& c : cases) EXPECT_EQ(failure(c.text), c.message) << c.text;
  // The expected text is built with unknownKeyMessage(), so this row holds the script to the
  // shared wording for key names without repeating it.
  EXPECT_EQ(failure(R"({"events": [{"frame": 1, "key": "wasd"}]})"),
            "replay.json: event 1: " + unknownKeyMessage("wasd"));
}

TEST(InputScript, BrokenHugeAndHostileFilesAreRefusedNamingTheFile) {
  namespace fs = std::filesystem;
  // The process id keeps two test runs on one machine out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("truck_input_files_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Returns the path so that a file can be written right inside the case table. The temporary
  // stream closes at the end of its statement, so the content is on disk before load() opens it.
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  };
  // A hundred thousand nested lists could exhaust the stack of a parser that recurses without a
  // bound; the expected refusal comes at 600 levels.
  std::string deep = "{\"events\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  fs::path fifo = dir / "fifo.json";
  // Opening a pipe for reading blocks until somebody writes to it, and nobody does here. load()
  // therefore has to look at the file's type before it opens it, or the test would hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::path sparse = dir / "sparse.json";
  { std::ofstream(sparse) << "{"; }
  // 100 << 30 is the 107374182400 bytes named in the expected message. Growing the file this way
  // writes no data, so on file systems with sparse files it takes almost no disk space. The size
  // has to be refused before the content is read.
  fs::resize_file(sparse, 100ull << 30);
  struct Case {
    fs::path file;
    std::string starts;
  } cases[] = {
      {write("broken.json", "{\"events\": ["), "broken.json: malformed JSON: "},
      {dir / "missing.json", "missing.json: no such file"},
      {write("deep.json", deep), "deep.json: nested deeper than 600 levels at /events/0/0/0/0/0/.../0/0/0/0/0/0"},
      {write("twice.json", R"({"events": [], "events": []})"),
       "twice.json: the key \"events\" appears twice in one object at /"},
      {"/dev/zero", "/dev/zero: is not a regular file"},
      {fifo, "fifo.json: is not a regular file"},
      {sparse, "sparse.json: is 107374182400 bytes, more than the limit of 67108864"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    try {
      // Returning normally means the file was accepted, which the next line reports as a failure.
      InputScript::load(c.file);
      ADD_FAILURE() << "loaded";
    } catch (const InputScriptError& e) {
      std::string what = e.what();
      // A start that begins with a slash is already a full path, as for /dev/zero. The others
      // begin with a bare file name and get the test's directory put in front.
      std::string want = c.file.is_absolute() && c.starts[0] == '/' ? c.starts : (dir / c.starts).string();
      // rfind with position 0 can match only at the very beginning, so this is a prefix test. What
      // follows the prefix, such as the parser's own detail after "malformed JSON: ", is left
      // open.
      EXPECT_EQ(what.rfind(want, 0), 0u) << what;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace truck
