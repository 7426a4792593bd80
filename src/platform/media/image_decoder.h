// Decodes PNG and JPEG bytes (from a server: untrusted) into 8-bit RGBA
// pixels, within limits on size, before any large allocation. A broken or
// oversized image is a failed decode with a reason, never a crash.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace truck {

struct ImageLimits {
  uint32_t maxWidth = 4096;
  uint32_t maxHeight = 4096;
  uint64_t maxPixels = 4u << 20;  // width times height
};

struct DecodedImage {
  bool ok = false;
  std::string error;            // why it failed
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;    // width * height * 4 bytes, top row first
};

DecodedImage decodeImage(std::span<const uint8_t> bytes, const ImageLimits& limits = {});

}  // namespace truck
