// The window's own settings file: what is written reads back, a missing
// file holds nothing, and a broken one says what is wrong and gives what
// it could read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frontend/window_settings.h"

namespace truck {
namespace {

namespace fs = std::filesystem;

// Saves window settings in a scratch folder, loads them back and compares both the values and the
// error text. The folder's name holds the process id, so test processes running side by side do
// not share it, and it is removed before and after each test. write() puts raw text in the file,
// for content that is not valid settings.
struct SettingsFile : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("window_settings_" + std::to_string(::getpid()));
  std::string file = (dir / "window.json").string();
  void SetUp() override { fs::remove_all(dir); }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& text) {
    fs::create_directories(dir);
    std::ofstream(file) << text;
  }
};

TEST_F(SettingsFile, WhatIsKeptReadsBackAndAMissingFileHoldsNothing) {
  std::string error;
  // Neither the file nor its folder exists yet, which counts as default settings and not as an
  // error.
  WindowSettings none = WindowSettings::load(file, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(none, WindowSettings{});

  WindowSettings s;
  s.quality = "Very High";
  s.width = 1600;
  s.height = 900;
  s.save(file);  // makes the folder too
  EXPECT_EQ(WindowSettings::load(file, error), s);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(fs::exists(file + ".new"));
  // The path follows from that of the progress database: the same folder, with window.json as the
  // name.
  EXPECT_EQ(windowSettingsPath((dir / "progress.db").string()), file);
}

TEST_F(SettingsFile, ABrokenFileSaysWhatIsWrongAndGivesWhatItCould) {
  struct Case {
    const char* text;
    const char* error;
    WindowSettings read;
  };
  WindowSettings ultra;
  ultra.quality = "Ultra";
  // Text that is no JSON object gives the defaults, while a bad size leaves the quality in place.
  // The sides 10 and 20 fall below the least allowed, 64.
  const Case cases[] = {
      {"{\"quality\": \"Ul", "not a JSON object", {}},
      {"[1, 2]", "not a JSON object", {}},
      {"{\"quality\": 3}", "\"quality\" is not a level's name", {}},
      {"{\"quality\": \"Ultra\", \"size\": [10, 20]}", "\"size\" is not [width, height] in points, 64 to 16384 each",
       ultra},
      {"{\"quality\": \"Ultra\", \"size\": \"big\"}", "\"size\" is not [width, height] in points, 64 to 16384 each",
       ultra},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write(c.text);
    std::string error;
    EXPECT_EQ(WindowSettings::load(file, error), c.read);
    EXPECT_EQ(error, file + ": " + c.error);
  }
}

}  // namespace
}  // namespace truck
