/*
 * Writes RGBA pixels to a PNG file through libspng and reads a picture back through the game's own
 * image decoder. Encoding finishes in memory before the output file is opened, so an encoding
 * error leaves an existing file untouched. Failures in both directions are thrown as runtime
 * errors that begin with the file name.
 */
#include "frontend/png_file.h"

#include <spng.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "platform/media/image_decoder.h"

namespace truck {

void writePng(const std::string& file, const Pixels& p) {
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) throw std::runtime_error(file + ": cannot make a PNG encoder");
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  // Fields not set below stay zero, which in PNG means the standard compression and filter methods
  // and no interlacing.
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(p.width);
  ihdr.height = static_cast<uint32_t>(p.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx.get(), &ihdr);
  // The pixels must fill the header's size exactly, width times height times 4 bytes; another
  // length is an encoding error.
  int err = spng_encode_image(ctx.get(), p.rgba.data(), p.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (err) throw std::runtime_error(file + ": cannot encode the PNG: " + spng_strerror(err));
  size_t size = 0;
  // libspng hands this buffer over to the caller, so it is released with free, apart from the
  // context.
  std::unique_ptr<void, void (*)(void*)> data(spng_get_png_buffer(ctx.get(), &size, &err), free);
  if (!data || err) throw std::runtime_error(file + ": cannot encode the PNG: " + spng_strerror(err));
  std::ofstream out(file, std::ios::binary);
  out.write(static_cast<const char*>(data.get()), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error(file + ": cannot write the screenshot");
}

Pixels readPng(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file + ": cannot open the picture");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ImageLimits limits;
  // This is 67,108,864 pixels, the area of a picture 8192 by 8192.
  limits.maxPixels = 64u << 20;
  limits.maxWidth = limits.maxHeight = 16384;
  DecodedImage d = decodeImage(bytes, limits);
  if (!d.ok) throw std::runtime_error(file + ": " + d.error);
  return {d.width, d.height, std::move(d.rgba)};
}

}  // namespace truck
