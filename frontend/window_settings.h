// What the window remembers between runs, in a small JSON file of its own
// beside the saved progress (never in the game's keys): the graphics
// quality level the player chose, by name, and the window's size.
#pragma once
#include <optional>
#include <string>

namespace truck {

struct WindowSettings {
  std::optional<std::string> quality;  // a level's name
  int width = 0, height = 0;           // points; 0 when not kept

  // The settings in a file; a missing file holds none. A file that cannot
  // be read or holds something else sets error to say what and where, and
  // gives what could be read of it.
  static WindowSettings load(const std::string& file, std::string& error);
  // Written whole to a file beside it, then moved over it, so a crash
  // leaves the old or the new one. Throws std::runtime_error naming the file.
  void save(const std::string& file) const;

  bool operator==(const WindowSettings&) const = default;
};

// The settings file beside a store file.
std::string windowSettingsPath(const std::string& storeFile);

}  // namespace truck
