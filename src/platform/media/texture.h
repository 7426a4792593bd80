// A picture in memory: 8-bit RGBA pixels, top row first, that the front end
// uploads and user-interface images show. Made at a size, or loaded from
// image bytes, whose size it then takes.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/media/image_decoder.h"

namespace truck {

class Texture {
 public:
  // Transparent black pixels of that size.
  explicit Texture(int width = 0, int height = 0);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Bumped on every change, so the front end knows to upload again.
  uint64_t version() const { return version_; }

  // Decodes PNG or JPEG bytes into this texture, which takes the image's
  // size. On failure the texture is left as it was and error() says why.
  bool loadImage(std::span<const uint8_t> bytes, const ImageLimits& limits = {});
  const std::string& error() const { return error_; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 0;
  std::string error_;
};

}  // namespace truck
