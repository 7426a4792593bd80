/*
 * Picks a decoder by the leading bytes and takes both formats through the same order: read the
 * header, check the size, allocate, decode. The dimensions must be checked before the pixel buffer
 * is sized from them. A step that goes wrong returns through fail, whose fresh result has ok false
 * and no pixels, so half-decoded data is dropped.
 */
#include "platform/media/image_decoder.h"

#include <spng.h>
#include <turbojpeg.h>

#include <cstring>
#include <memory>

namespace truck {

namespace {

// Ancillary chunks (text, profiles) are skipped past this size.
constexpr size_t kPngChunkMax = 1u << 20;
constexpr size_t kPngChunkCache = 4u << 20;

DecodedImage fail(std::string why) {
  DecodedImage d;
  d.error = std::move(why);
  return d;
}

// Multiplies in 64 bits, so two 32-bit sides cannot overflow. With the default limits 4096x1024 is
// exactly 4194304 pixels and passes, while 4096x2048 is refused though each side fits. An empty
// string means the size is fine.
std::string checkSize(uint64_t w, uint64_t h, const ImageLimits& l) {
  if (w == 0 || h == 0) return "image has no pixels";
  if (w > l.maxWidth || h > l.maxHeight || w * h > l.maxPixels)
    return "image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is larger than allowed (" +
           std::to_string(l.maxWidth) + "x" + std::to_string(l.maxHeight) + ", " + std::to_string(l.maxPixels) +
           " pixels)";
  return {};
}

DecodedImage decodePng(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  // Owned together with its free function, so the early returns below release the context.
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) return fail("PNG decoder could not start");
  spng_ctx* c = ctx.get();
  // Set before the header is read, so a side that is too long is reported by spng_get_ihdr. The
  // product of the sides is left to checkSize.
  spng_set_image_limits(c, limits.maxWidth, limits.maxHeight);
  spng_set_chunk_limits(c, kPngChunkMax, kPngChunkCache);
  if (int e = spng_set_png_buffer(c, bytes.data(), bytes.size())) return fail(std::string("broken PNG: ") + spng_strerror(e));
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(c, &ihdr)) {
    if (e == SPNG_EUSER_WIDTH || e == SPNG_EUSER_HEIGHT)
      return fail("PNG larger than allowed: " + std::string(spng_strerror(e)));
    return fail(std::string("broken PNG: ") + spng_strerror(e));
  }
  if (std::string why = checkSize(ihdr.width, ihdr.height, limits); !why.empty()) return fail("PNG " + why);
  size_t size = 0;
  if (int e = spng_decoded_image_size(c, SPNG_FMT_RGBA8, &size)) return fail(std::string("broken PNG: ") + spng_strerror(e));
  DecodedImage d;
  d.rgba.resize(size);
  // SPNG_DECODE_TRNS applies the file's tRNS transparency to the alpha channel.
  if (int e = spng_decode_image(c, d.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
    return fail(std::string("broken PNG: ") + spng_strerror(e));
  d.ok = true;
  d.width = static_cast<int>(ihdr.width);
  d.height = static_cast<int>(ihdr.height);
  return d;
}

DecodedImage decodeJpeg(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
  if (!tj) return fail("JPEG decoder could not start");
  // The library takes a non-const pointer but only reads.
  auto* src = const_cast<unsigned char*>(bytes.data());
  auto len = static_cast<unsigned long>(bytes.size());
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(tj.get(), src, len, &w, &h, &subsamp, &colorspace) != 0)
    return fail(std::string("broken JPEG: ") + tjGetErrorStr2(tj.get()));
  // Tested before the casts below, which would turn -1 into a huge unsigned number.
  if (w < 0 || h < 0) return fail("broken JPEG: negative size");
  if (std::string why = checkSize(static_cast<uint64_t>(w), static_cast<uint64_t>(h), limits); !why.empty())
    return fail("JPEG " + why);
  DecodedImage d;
  d.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // A warning (truncated or corrupt data) fails the decode; progressive
  // files with absurd scan counts are refused rather than ground through.
  int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
  // A pitch of 0 means rows packed at w * 4 bytes, matching the buffer's size.
  if (tjDecompress2(tj.get(), src, len, d.rgba.data(), w, 0, h, TJPF_RGBA, flags) != 0)
    return fail(std::string("broken JPEG: ") + tjGetErrorStr2(tj.get()));
  d.ok = true;
  d.width = w;
  d.height = h;
  return d;
}

}  // namespace

DecodedImage decodeImage(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length is tested first, so memcmp stays inside bytes.
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), png, 8) == 0) return decodePng(bytes, limits);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return decodeJpeg(bytes, limits);
  if (bytes.empty()) return fail("no image data");
  return fail("not a PNG or JPEG image");
}

}  // namespace truck
