// Any bytes as a downloaded icon: the PNG and JPEG decoders must fail with a
// reason or give exactly the pixels they claim, within the limits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "platform/media/image_decoder.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "icon_decoder_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Tight limits as well as the defaults, so the size checks meet odd headers.
  static const truck::ImageLimits limits[] = {{}, {64, 64, 1024}};
  for (const truck::ImageLimits& l : limits) {
    truck::DecodedImage d = truck::decodeImage(std::span<const uint8_t>(data, size), l);
    if (!d.ok) {
      check(!d.error.empty(), "a failed decode gives no reason");
      check(d.rgba.empty() && d.width == 0 && d.height == 0, "a failed decode still holds pixels");
      continue;
    }
    check(d.error.empty(), "a good decode carries an error");
    check(d.width > 0 && d.height > 0, "a good decode has no pixels");
    check(static_cast<uint32_t>(d.width) <= l.maxWidth && static_cast<uint32_t>(d.height) <= l.maxHeight &&
              static_cast<uint64_t>(d.width) * static_cast<uint64_t>(d.height) <= l.maxPixels,
          "a decode beyond the limits succeeded");
    check(d.rgba.size() == static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * 4,
          "pixel buffer size differs from width * height * 4");
    // Reading every byte lets the sanitizer see uninitialised or short buffers.
    unsigned sum = 0;
    for (uint8_t b : d.rgba) sum += b;
    volatile unsigned sink = sum;
    (void)sink;
  }
  return 0;
}
