// A scratch folder of scene, template and asset files for one test.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace truck::testing {

class TempFiles {
 public:
  TempFiles() {
    static std::atomic<int> n{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("truck-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    std::filesystem::create_directories(dir_);
  }
  ~TempFiles() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Writes a file (folders made as needed) and returns its path.
  std::filesystem::path write(const std::string& rel, const std::string& text) const {
    auto p = dir_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::filesystem::path path(const std::string& rel) const { return dir_ / rel; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace truck::testing
