/*
 * Converts between JSON input files and a flat list of events, each tied to a frame number. parse
 * checks the settings first and then expands every written entry, such as a click, a drag or a
 * held key, into single presses, moves and releases, sorted by frame at the end. toJson and save
 * write that expanded list back in a form parse accepts. Bad input ends in an InputScriptError
 * that names the source and, for a fault in an entry, its number.
 */
#include "frontend/input_script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>

#include "platform/core/json_file.h"

#include "platform/input/key_names.h"

namespace truck {

namespace {

using Kind = InputEvent::Kind;

// Small enough that a checked count fits an int and that a frame plus a hold or a drag stays far
// from overflow.
constexpr int64_t kMaxCount = 100000000;  // frames, holds
constexpr int kMaxDragFrames = 100000;
constexpr size_t kMaxInputEvents = 1000000;
constexpr double kMinFrameTime = 1e-4, kMaxFrameTime = 1.0;

// Typed access to one event's JSON with errors that say where they arose. It holds only
// references, so the source name and the document must outlive it.
struct Reader {
  const std::string& source;
  size_t index;
  const Json& e;

  [[noreturn]] void fail(const std::string& what) const {
    // Events are numbered from 1 in messages, so the first entry of the list is event 1.
    throw InputScriptError(source + ": event " + std::to_string(index + 1) + ": " + what);
  }
  const Json& need(const char* key) const {
    auto it = e.find(key);
    if (it == e.end()) fail(std::string("needs \"") + key + "\"");
    return *it;
  }
  std::string text(const Json& j, const char* key) const {
    if (!j.is_string()) fail(std::string("\"") + key + "\" expects a text, found " + briefJson(j));
    return j.get<std::string>();
  }
  double number(const Json& j, const char* key) const {
    // Tested as a float because most values end up in one: a number that fits a double but not a
    // float is refused here.
    if (!j.is_number() || !std::isfinite(j.get<float>()))
      fail(std::string("\"") + key + "\" expects a number, found " + briefJson(j));
    return j.get<double>();
  }
  int count(const Json& j, const char* key, int least) const {
    // The range is checked on the 64-bit value before it is narrowed to int, so a huge number is
    // reported instead of wrapping.
    if (!j.is_number_integer() || j.get<int64_t>() < least || j.get<int64_t>() > kMaxCount)
      fail(std::string("\"") + key + "\" expects a whole number from " + std::to_string(least) + ", found " + briefJson(j));
    return j.get<int>();
  }
  Vec2 point(const Json& j, const char* key) const {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number() ||
        !std::isfinite(j[0].get<float>()) || !std::isfinite(j[1].get<float>()))
      fail(std::string("\"") + key + "\" expects [x, y] in screen pixels, found " + briefJson(j));
    return {j[0].get<float>(), j[1].get<float>()};
  }
  // A point, or a node path whose rectangle's centre is meant.
  void place(InputEvent& ev, const Json& j, const char* key) const {
    // A path is stored in target and position stays zero, since the rectangle is not known while
    // parsing.
    if (j.is_string()) {
      ev.target = j.get<std::string>();
      if (ev.target.empty() || ev.target[0] != '/') fail(std::string("\"") + key + "\" expects a node path such as \"/Canvas/Play\", found " + briefJson(j));
    } else {
      ev.position = point(j, key);
    }
  }
};

// The reverse of the phase lambda in parse. Pointer and touch share the same three words because
// the field they are written under tells them apart.
const char* kindName(Kind k) {
  switch (k) {
    case Kind::PointerDown: return "down";
    case Kind::PointerMove: return "move";
    case Kind::PointerUp: return "up";
    case Kind::TouchDown: return "down";
    case Kind::TouchMove: return "move";
    case Kind::TouchUp: return "up";
    default: return "";
  }
}

}  // namespace

InputScript InputScript::parse(const Json& doc, const std::string& source) {
  if (!doc.is_object()) throw InputScriptError(source + ": an input file is a JSON object {\"events\": [...]}");
  InputScript s;
  // The settings are read in a pass of their own, so "dt" and "screen" apply to all events even
  // when written after them in the file.
  for (auto& [k, v] : doc.items()) {
    if (k == "dt") {
      // The range test is negated as a whole, so a value that compares false with everything, as
      // NaN does, is refused too.
      if (!v.is_number() || !(v.get<double>() >= kMinFrameTime && v.get<double>() <= kMaxFrameTime))
        throw InputScriptError(source + ": \"dt\" expects a frame time from 0.0001 to 1 seconds, found " + briefJson(v));
      s.dt = v.get<float>();
    } else if (k == "screen") {
      if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() || !(v[0].get<double>() >= 1) ||
          !(v[1].get<double>() >= 1) || v[0].get<double>() > 1e5 || v[1].get<double>() > 1e5)
        throw InputScriptError(source + ": \"screen\" expects [width, height], found " + briefJson(v));
      s.screen = {v[0].get<float>(), v[1].get<float>()};
    } else if (k != "events") {
      throw InputScriptError(source + ": unknown key \"" + k + "\" (expected \"dt\", \"screen\", \"events\")");
    }
  }
  auto list = doc.find("events");
  if (list == doc.end() || !list->is_array()) throw InputScriptError(source + ": needs \"events\", a list");

  static const std::set<std::string> kKeys = {"frame", "time", "key", "down", "hold", "pointer", "position", "button",
                                              "touch", "finger", "click", "drag", "scroll", "text"};
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& e = (*list)[i];
    Reader r{source, i, e};
    if (!e.is_object()) r.fail("expects an object, found " + briefJson(e));
    for (auto& [k, v] : e.items())
      if (!kKeys.count(k)) r.fail("unknown key \"" + k + "\"");
    uint64_t frame = 0;
    // When an event has both "frame" and "time", the frame is used and the time is not looked at.
    if (e.contains("frame")) {
      frame = static_cast<uint64_t>(r.count(e["frame"], "frame", 0));
    } else if (e.contains("time")) {
      double t = r.number(e["time"], "time");
      // Bounding the quotient here keeps the rounding below within range.
      if (t < 0 || t / s.dt > kMaxCount)
        r.fail("\"time\" expects seconds from the start (at most " + std::to_string(kMaxCount) + " frames), found " +
               briefJson(e["time"]));
      // Rounds to the nearest frame: with a dt of 0.02, a time of 0.335 is 16.75 frames and
      // becomes frame 17.
      frame = static_cast<uint64_t>(std::llround(t / s.dt));
    } else {
      r.fail("needs \"frame\" (or \"time\")");
    }
    // All events pass through here, so the limit holds for expanded ones as well and is tested
    // before the list grows.
    auto add = [&](uint64_t f, InputEvent ev) {
      if (s.events.size() >= kMaxInputEvents)
        r.fail("more than " + std::to_string(kMaxInputEvents) + " events (drags count one a frame)");
      s.events.push_back({f, std::move(ev)});
    };
    // A pointer's or a finger's "down", "move" or "up".
    auto phase = [&](const char* field, Kind down, Kind move, Kind up) {
      const std::string p = r.text(e[field], field);
      if (p == "down") return down;
      if (p == "move") return move;
      if (p == "up") return up;
      r.fail(std::string("\"") + field + "\" expects \"down\", \"move\" or \"up\", found " + briefJson(e[field]));
    };
    // Each contains counts as 0 or 1, so the sum is the number of actions named. Requiring exactly
    // one lets the final else below take the event as text without another test.
    int what = e.contains("key") + e.contains("pointer") + e.contains("click") + e.contains("drag") +
               e.contains("scroll") + e.contains("text") + e.contains("touch");
    if (what != 1)
      r.fail("needs exactly one of \"key\", \"pointer\", \"click\", \"drag\", \"scroll\", \"text\", \"touch\"");

    if (e.contains("key")) {
      std::string written = r.text(e["key"], "key");
      if (written.empty()) r.fail("\"key\" expects a key name such as \"w\" or \"space\"");
      // The name that is stored is the one knownKeyName returns, not the one written; an empty
      // result means the key is unknown.
      std::string key = knownKeyName(written);
      if (key.empty()) r.fail(unknownKeyMessage(written));
      InputEvent down{Kind::KeyDown, key};
      InputEvent up{Kind::KeyUp, key};
      if (e.contains("down") && e.contains("hold")) r.fail("takes \"down\" or \"hold\", not both");
      if (e.contains("down")) {
        if (!e["down"].is_boolean()) r.fail("\"down\" expects true or false, found " + briefJson(e["down"]));
        add(frame, e["down"].get<bool>() ? down : up);
      } else {
        // Without "down" or "hold" a key is pressed for one frame. At frame 30 that gives a press
        // at 30 and a release at 31; a hold of 5 releases at 35.
        int hold = e.contains("hold") ? r.count(e["hold"], "hold", 1) : 1;
        add(frame, down);
        // This may be later than events written further down the file, which is one reason the
        // list is sorted at the end.
        add(frame + static_cast<uint64_t>(hold), up);
      }
    } else if (e.contains("pointer")) {
      InputEvent ev{phase("pointer", Kind::PointerDown, Kind::PointerMove, Kind::PointerUp)};
      r.place(ev, r.need("position"), "position");
      if (e.contains("button")) {
        ev.button = r.count(e["button"], "button", 0);
        if (ev.button > 2) r.fail("\"button\" expects 0 (left), 1 (right) or 2 (middle)");
      }
      add(frame, ev);
    } else if (e.contains("touch")) {
      InputEvent ev{phase("touch", Kind::TouchDown, Kind::TouchMove, Kind::TouchUp)};
      r.place(ev, r.need("position"), "position");
      // Required, unlike a pointer's button, because nothing else tells one finger's events from
      // another's.
      ev.finger = r.count(r.need("finger"), "finger", 0);
      add(frame, ev);
    } else if (e.contains("click")) {
      InputEvent down{Kind::PointerDown};
      r.place(down, e["click"], "click");
      // Copied after place has run, so press and release share the same position or target.
      InputEvent up = down;
      up.kind = Kind::PointerUp;
      add(frame, down);
      add(frame + 1, up);
    } else if (e.contains("drag")) {
      const Json& d = e["drag"];
      if (!d.is_object()) r.fail("\"drag\" expects {\"from\": [x, y], \"to\": [x, y], \"frames\": N}");
      // A second reader over the inner object, with the same index, so errors inside the drag
      // still name the event that holds it.
      Reader dr{source, i, d};
      Vec2 from = dr.point(dr.need("from"), "from"), to = dr.point(dr.need("to"), "to");
      int frames = d.contains("frames") ? dr.count(d["frames"], "frames", 1) : 10;
      if (frames > kMaxDragFrames) r.fail("\"frames\" of a drag is at most " + std::to_string(kMaxDragFrames));
      for (auto& [k, v] : d.items())
        if (k != "from" && k != "to" && k != "frames") r.fail("unknown key \"" + k + "\" in \"drag\"");
      // A drag at frame 100 with 4 frames, from x 0 to x 80, presses at 100, moves to 20, 40, 60
      // and 80 at frames 101 to 104 and releases at 105. Counting from 1 makes the last step land
      // at the end point before the release.
      add(frame, InputEvent{Kind::PointerDown, {}, from});
      for (int f = 1; f <= frames; ++f) {
        float t = static_cast<float>(f) / static_cast<float>(frames);
        add(frame + static_cast<uint64_t>(f), InputEvent{Kind::PointerMove, {}, from + (to - from) * t});
      }
      add(frame + static_cast<uint64_t>(frames) + 1, InputEvent{Kind::PointerUp, {}, to});
    } else if (e.contains("scroll")) {
      InputEvent ev{Kind::Scroll};
      ev.amount = static_cast<float>(r.number(e["scroll"], "scroll"));
      // Without a position the wheel turns at the middle of the screen: (640, 360) for a 1280 by
      // 720 one.
      if (e.contains("position")) ev.position = r.point(e["position"], "position");
      else ev.position = s.screen * 0.5f;
      add(frame, ev);
    } else {
      add(frame, InputEvent{Kind::Text, r.text(e["text"], "text")});
    }
  }
  // Events of one frame keep the order they were written in.
  std::stable_sort(s.events.begin(), s.events.end(),
                   [](const TimedInput& a, const TimedInput& b) { return a.frame < b.frame; });
  return s;
}

InputScript InputScript::load(const std::filesystem::path& file) {
  Json doc;
  try {
    doc = readJsonInput(file);
  } catch (const InputFileError& e) {
    // Rethrown as the script's own error type, so a caller handles an unreadable file and a badly
    // formed script alike.
    throw InputScriptError(std::string(e.what()) + " (an input file)");
  }
  return parse(doc, file.string());
}

// Writes single events with frame numbers, so a click or drag that was parsed comes back as its
// separate parts and not as the shorthand.
Json InputScript::toJson() const {
  Json list = Json::array();
  for (const TimedInput& t : events) {
    Json e = {{"frame", t.frame}};
    const InputEvent& ev = t.event;
    switch (ev.kind) {
      case Kind::KeyDown:
      case Kind::KeyUp:
        e["key"] = ev.key;
        // Written for releases and presses alike: a bare "key" would be read back as a press with
        // its own release one frame later.
        e["down"] = ev.kind == Kind::KeyDown;
        break;
      case Kind::PointerDown:
      case Kind::PointerMove:
      case Kind::PointerUp:
        e["pointer"] = kindName(ev.kind);
        // The path wins over the position, so on replay the pointer is aimed at the node again.
        if (!ev.target.empty()) e["position"] = ev.target;
        else e["position"] = {std::round(ev.position.x * 10.f) / 10.f, std::round(ev.position.y * 10.f) / 10.f};
        // Left out for the left button, since 0 is what parse leaves in place when the field is
        // missing.
        if (ev.button != 0) e["button"] = ev.button;
        break;
      case Kind::Scroll:
        e["scroll"] = ev.amount;
        // Rounded to a tenth of a pixel: 12.34 is written as 12.3.
        e["position"] = {std::round(ev.position.x * 10.f) / 10.f, std::round(ev.position.y * 10.f) / 10.f};
        break;
      case Kind::Text: e["text"] = ev.key; break;
      case Kind::TouchDown:
      case Kind::TouchMove:
      case Kind::TouchUp:
        e["touch"] = kindName(ev.kind);
        e["finger"] = ev.finger;
        e["position"] = {std::round(ev.position.x * 10.f) / 10.f, std::round(ev.position.y * 10.f) / 10.f};
        break;
    }
    list.push_back(std::move(e));
  }
  // A braced list of pairs that start with a string becomes a JSON object, while the two bare
  // numbers of the screen become an array.
  return {{"dt", dt}, {"screen", {screen.x, screen.y}}, {"events", std::move(list)}};
}

void InputScript::save(const std::filesystem::path& file) const {
  std::ofstream out(file);
  if (!out) throw InputScriptError(file.string() + ": cannot write the input file");
  // One event a line: recordings stay readable and diff well.
  Json j = toJson();
  // Only the outer layout is written by hand; each value goes through dump, so quoting and
  // escaping stay with the JSON library.
  out << "{\"dt\": " << j["dt"].dump() << ", \"screen\": " << j["screen"].dump() << ", \"events\": [";
  const Json& list = j["events"];
  for (size_t i = 0; i < list.size(); ++i) out << (i ? ",\n  " : "\n  ") << list[i].dump();
  // With no events the brackets close on the same line, as "events": []}, and otherwise on a line
  // of their own.
  out << (list.empty() ? "]}\n" : "\n]}\n");
  if (!out) throw InputScriptError(file.string() + ": cannot write the input file");
}

}  // namespace truck
