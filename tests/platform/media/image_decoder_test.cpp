// Decoding PNG and JPEG bytes into RGBA within limits; broken, truncated
// and oversized images fail with a reason and leave a texture as it was.
#include <gtest/gtest.h>

#include <spng.h>
#include <turbojpeg.h>

#include <cstdlib>

#include "platform/media/texture.h"

namespace truck {
namespace {

using Bytes = std::vector<uint8_t>;

// A w x h picture whose pixel (x, y) is (x*10, y*10, 100, 200).
Bytes pattern(int w, int h) {
  // Rows follow each other without padding, four bytes a pixel. The factor 10 fits a byte up to 25
  // (250); the widest picture used here has x up to 15.
  Bytes px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.insert(px.end(), {uint8_t(x * 10), uint8_t(y * 10), 100, 200});
  return px;
}

// PNG is lossless, so the decoded result can be compared with pattern() byte for byte.
Bytes encodePng(int w, int h) {
  Bytes px = pattern(w, h);
  spng_ctx* enc = spng_ctx_new(SPNG_CTX_ENCODER);
  // Must be set before encoding, as spng_get_png_buffer() hands out only what was encoded to an
  // internal buffer.
  spng_set_option(enc, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(w);
  ihdr.height = static_cast<uint32_t>(h);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(enc, &ihdr);
  // SPNG_FMT_PNG means the pixels are already in the format the header describes;
  // SPNG_ENCODE_FINALIZE also writes the closing chunk.
  EXPECT_EQ(spng_encode_image(enc, px.data(), px.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
  size_t size = 0;
  int err = 0;
  // The buffer now belongs to the caller and is released with free(), not by spng_ctx_free().
  auto* buf = static_cast<uint8_t*>(spng_get_png_buffer(enc, &size, &err));
  Bytes out(buf, buf + size);
  std::free(buf);
  spng_ctx_free(enc);
  return out;
}

Bytes encodeJpeg(int w, int h) {
  Bytes px = pattern(w, h);
  tjhandle tj = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means tightly packed rows. Full colour sampling and quality 95 keep the loss
  // small enough for the tolerance used below. With buf null the library allocates it, so it goes
  // back through tjFree().
  EXPECT_EQ(tjCompress2(tj, px.data(), w, 0, h, TJPF_RGBA, &buf, &size, TJSAMP_444, 95, 0), 0);
  Bytes out(buf, buf + size);
  tjFree(buf);
  tjDestroy(tj);
  return out;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit. 0u - (c & 1u) is all ones when the low
// bit is set and 0 otherwise, so the polynomial is mixed in only for a set bit.
uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

// PNG stores numbers with the high byte first: 2000 becomes 00 00 07 D0.
void putBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// The PNG with its header claiming another size, checksum mended so only
// the size is wrong.
Bytes withPngSize(Bytes png, uint32_t w, uint32_t h) {
  // signature (8), length (4), "IHDR" (4), then width and height
  putBe32(&png[16], w);
  putBe32(&png[20], h);
  // The checksum covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from
  // offset 12, stored right after them at 29.
  putBe32(&png[29], crc32(&png[12], 17));
  return png;
}

// The JPEG with its frame header claiming another size.
Bytes withJpegSize(Bytes jpg, uint16_t w, uint16_t h) {
  // Starts after the two-byte start marker. Behind the frame marker come a two-byte length and a
  // precision byte, then height before width, so the height is at i + 5 and the width at i + 7.
  for (size_t i = 2; i + 9 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && (jpg[i + 1] == 0xC0 || jpg[i + 1] == 0xC2)) {
      jpg[i + 5] = uint8_t(h >> 8), jpg[i + 6] = uint8_t(h);
      jpg[i + 7] = uint8_t(w >> 8), jpg[i + 8] = uint8_t(w);
      return jpg;
    }
  ADD_FAILURE() << "no frame header";
  return jpg;
}

TEST(ImageDecoder, PngDecodesToExactRgba) {
  DecodedImage d = decodeImage(encodePng(5, 3));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.width, 5);
  EXPECT_EQ(d.height, 3);
  EXPECT_EQ(d.rgba, pattern(5, 3));
}

TEST(ImageDecoder, JpegDecodesToNearRgba) {
  DecodedImage d = decodeImage(encodeJpeg(16, 8));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.width, 16);
  EXPECT_EQ(d.height, 8);
  ASSERT_EQ(d.rgba.size(), 16u * 8 * 4);
  Bytes want = pattern(16, 8);
  for (size_t i = 0; i < want.size(); i += 4) {
    // The loss allows a difference of up to 12 in red. The pattern's alpha of 200 is dropped in
    // encoding, so 255 must come back.
    EXPECT_NEAR(d.rgba[i], want[i], 12) << i;
    EXPECT_EQ(d.rgba[i + 3], 255);  // JPEG has no alpha
  }
}

TEST(ImageDecoder, BrokenImagesFailWithAReason) {
  Bytes png = encodePng(8, 8), jpg = encodeJpeg(8, 8);
  Bytes badCrc = png;
  badCrc[20] ^= 0x01;  // height changed, checksum not
  Bytes badData = png;
  // Signature and header take 33 bytes and the data chunk's length and type 8 more, so 45 lies
  // inside the compressed data. The last 12 bytes, the closing chunk, stay intact.
  for (size_t i = 45; i < badData.size() - 12; ++i) badData[i] ^= 0x5A;
  Bytes jpgGarbled = jpg;
  // The last two bytes, the end marker, are kept, so the file still ends properly and only its
  // picture data is wrong.
  for (size_t i = jpg.size() / 2; i < jpg.size() - 2; ++i) jpgGarbled[i] = 0x00;
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"PNG signature only", Bytes(png.begin(), png.begin() + 8)},
      {"PNG cut in the header", Bytes(png.begin(), png.begin() + 20)},
      {"PNG cut in the data", Bytes(png.begin(), png.begin() + static_cast<long>(png.size()) - 20)},
      {"PNG header checksum wrong", badCrc},
      {"PNG data garbled", badData},
      {"PNG of zero width", withPngSize(png, 0, 8)},
      {"JPEG marker only", Bytes{0xFF, 0xD8, 0xFF}},
      {"JPEG cut in half", Bytes(jpg.begin(), jpg.begin() + static_cast<long>(jpg.size()) / 2)},
      {"JPEG data zeroed", jpgGarbled},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    DecodedImage d = decodeImage(c.bytes);
    EXPECT_FALSE(d.ok);
    EXPECT_FALSE(d.error.empty());
    EXPECT_TRUE(d.rgba.empty());
  }
}

TEST(ImageDecoder, OversizedImagesAreRefusedBeforeDecoding) {
  ImageLimits limits;
  limits.maxWidth = 4096;
  limits.maxHeight = 4096;
  // 1,048,576 pixels: 2000 x 2000 is within both side limits, but its 4,000,000 pixels are over
  // this one.
  limits.maxPixels = 1u << 20;
  Bytes png = encodePng(4, 4), jpg = encodeJpeg(8, 8);
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"PNG wider than allowed", withPngSize(png, 100000, 4)},
      {"PNG more pixels than allowed", withPngSize(png, 2000, 2000)},
      {"PNG at the format's limit", withPngSize(png, 0x7FFFFFFF, 0x7FFFFFFF)},
      {"JPEG more pixels than allowed", withJpegSize(jpg, 2000, 2000)},
      {"JPEG taller than allowed", withJpegSize(jpg, 8, 60000)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    DecodedImage d = decodeImage(c.bytes, limits);
    EXPECT_FALSE(d.ok);
    // The data does not match the claimed size and could fail for that alone, so the reason must
    // show that it was the size that was refused.
    EXPECT_NE(d.error.find("larger than allowed"), std::string::npos) << d.error;
  }
}

TEST(Texture, TakesTheImageSizeOrStaysAsItWas) {
  Texture t(128, 128);
  EXPECT_EQ(t.pixels().size(), 128u * 128 * 4);
  Bytes png = encodePng(5, 3);
  ASSERT_TRUE(t.loadImage(png));
  EXPECT_EQ(t.width(), 5);
  EXPECT_EQ(t.height(), 3);
  // Taken after the good load, to show that a failed one does not pass for a change.
  uint64_t v = t.version();
  // 30 bytes end inside the header chunk's checksum.
  EXPECT_FALSE(t.loadImage(Bytes(png.begin(), png.begin() + 30)));
  EXPECT_FALSE(t.error().empty());
  EXPECT_EQ(t.width(), 5);
  EXPECT_EQ(t.pixels(), pattern(5, 3));
  EXPECT_EQ(t.version(), v);
}

}  // namespace
}  // namespace truck
