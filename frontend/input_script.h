// A recorded list of timed input: key presses, pointer presses, moves and
// releases, wheel turns and typed text, each at a frame number, played back
// in place of the window's own input (for tests and bug reports). Hand-
// written files may also use "time" instead of "frame", and the shorthands
// for a tapped or held key, a click and a drag.
//
//   {"dt": 0.0166667, "events": [
//     {"frame": 30, "click": "/Canvas/Play"},
//     {"frame": 90, "key": "w", "hold": 240},
//     {"frame": 400, "key": "space", "down": true},
//     {"frame": 420, "pointer": "down", "position": [640, 360]},
//     {"frame": 421, "drag": {"from": [600, 300], "to": [800, 300], "frames": 20}},
//     {"frame": 500, "scroll": -2, "position": [640, 360]},
//     {"frame": 510, "text": "34 TR 61"}]}
#pragma once
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/input_events.h"
#include "platform/scene/describe.h"

namespace truck {

class InputScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TimedInput {
  uint64_t frame = 0;
  InputEvent event;
};

struct InputScript {
  float dt = 1.f / 60.f;     // the frame time a replay steps with
  Vec2 screen{1280.f, 720.f};  // the reference screen when recorded
  std::vector<TimedInput> events;  // in frame order, as they happen

  // Reads a file; a broken one throws, naming the file, the event and what
  // was wrong with it.
  static InputScript load(const std::filesystem::path& file);
  static InputScript parse(const Json& doc, const std::string& source);
  Json toJson() const;
  void save(const std::filesystem::path& file) const;
  // The frame after the last event.
  uint64_t length() const { return events.empty() ? 0 : events.back().frame + 1; }
};

}  // namespace truck
