// Screenshots as PNG files: 8-bit RGBA pixels, top row first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace truck {

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Throws std::runtime_error naming the file when it cannot be written.
void writePng(const std::string& file, const Pixels& p);
// Reads a PNG back (tests); throws naming the file.
Pixels readPng(const std::string& file);

}  // namespace truck
