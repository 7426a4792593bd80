/*
 * Reads and writes the small JSON file of window settings. Loading is forgiving: each bad part is
 * reported through the error string while the rest keeps its value or default. Saving is strict
 * and throws when the new file can't be put in place.
 */
#include "frontend/window_settings.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "platform/core/json_file.h"

namespace truck {

namespace fs = std::filesystem;

std::string windowSettingsPath(const std::string& storeFile) {
  return (fs::path(storeFile).parent_path() / "window.json").string();
}

WindowSettings WindowSettings::load(const std::string& file, std::string& error) {
  WindowSettings s;
  error.clear();
  std::error_code ec;
  // A path that can't be examined counts as missing too, since the error code is not looked at.
  if (!fs::exists(file, ec)) return s;
  nlohmann::json j;
  std::string text;
  try {
    // A settings file is a few bytes: anything large is not one.
    text = readInputFile(file, 1 << 16);
  } catch (const InputFileError& e) {
    error = e.what();
    return s;
  }
  try {
    j = parseJsonText(text, file);
  } catch (const InputFileError&) {
    // Text that doesn't parse becomes null, so it falls into the same message as JSON of the wrong
    // kind.
    j = nullptr;
  }
  if (!j.is_object()) {
    error = file + ": not a JSON object";
    return s;
  }
  if (auto q = j.find("quality"); q != j.end()) {
    if (q->is_string()) s.quality = q->get<std::string>();
    else error = file + ": \"quality\" is not a level's name";
  }
  auto size = j.find("size");
  if (size != j.end()) {
    // The type checks come first because get<int> throws on an element that is not a number.
    if (size->is_array() && size->size() == 2 && (*size)[0].is_number_integer() && (*size)[1].is_number_integer() &&
        (*size)[0].get<int>() >= 64 && (*size)[1].get<int>() >= 64 && (*size)[0].get<int>() <= 16384 &&
        (*size)[1].get<int>() <= 16384) {
      s.width = (*size)[0].get<int>();
      s.height = (*size)[1].get<int>();
    } else {
      error = file + ": \"size\" is not [width, height] in points, 64 to 16384 each";
    }
  }
  return s;
}

void WindowSettings::save(const std::string& file) const {
  nlohmann::json j = nlohmann::json::object();
  if (quality) j["quality"] = *quality;
  if (width > 0 && height > 0) j["size"] = {width, height};
  // A failure to create the directory is not checked here; opening the file below then fails and
  // reports it.
  std::error_code ec;
  fs::path path(file);
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  const std::string temp = file + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << j.dump(1) << '\n';
    out.flush();
    if (!out) throw std::runtime_error(file + ": cannot be written");
  }
  // The inner block has closed the stream by now. The new file lies in the same directory, so the
  // rename replaces the old one without copying across file systems.
  fs::rename(temp, file, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw std::runtime_error(file + ": cannot be written");
  }
}

}  // namespace truck
