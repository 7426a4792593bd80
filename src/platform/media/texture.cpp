/*
 * Replaces the whole picture at once: the decode goes to a local, so a failure changes error_
 * alone.
 */
#include "platform/media/texture.h"

namespace truck {

// pixels_ is declared after width_ and height_, so it is sized from the clamped sides.
Texture::Texture(int width, int height)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

bool Texture::loadImage(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  DecodedImage d = decodeImage(bytes, limits);
  if (!d.ok) {
    error_ = std::move(d.error);
    return false;
  }
  error_.clear();
  width_ = d.width;
  height_ = d.height;
  pixels_ = std::move(d.rgba);
  ++version_;
  return true;
}

}  // namespace truck
