/*
 * Uploads pixels to GL and hands back texture names, reusing them between frames. Pictures are
 * keyed by file path and decoded on first request; textures made in code are keyed by address and
 * uploaded again when their version differs. Both stamp their entries with the frame counter that
 * endFrame() advances. The GL context must be current for all of it, the destructor included.
 */
#include "frontend/textures.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "frontend/gl.h"
#include "platform/core/json_file.h"
#include "platform/media/image_decoder.h"
#include "platform/media/picture.h"
#include "platform/media/texture.h"

namespace truck {

namespace {
// Ten seconds at 60 frames a second.
constexpr uint64_t kKeepFrames = 600;
}

TextureCache::~TextureCache() {
  for (auto& [k, e] : files_) glDeleteTextures(1, &e.id);
  for (auto& [k, e] : entries_) glDeleteTextures(1, &e.id);
}

unsigned TextureCache::upload(Entry& e, int width, int height, const uint8_t* rgba) {
  if (!e.id) glGenTextures(1, &e.id);
  glBindTexture(GL_TEXTURE_2D, e.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // GL's default minifying filter expects mipmaps, and none are made here; without this the
  // texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return e.id;
}

unsigned TextureCache::picture(const Picture& p) {
  if (auto it = files_.find(p.file); it != files_.end()) {
    it->second.lastUsed = frame_;
    return it->second.id;
  }
  // Remembered, so a bad file is not read and reported again every frame.
  if (failed_.count(p.file)) return 0;
  DecodedImage d;
  try {
    std::string text = readInputFile(p.file);
    d = decodeImage(std::vector<uint8_t>(text.begin(), text.end()));
  } catch (const InputFileError& e) {
    d.error = e.what();
  }
  if (!d.ok) {
    std::fprintf(stderr, "truckgame: cannot show picture %s: %s\n", p.file.c_str(),
                 d.error.empty() ? "cannot read the file" : d.error.c_str());
    failed_.insert(p.file);
    return 0;
  }
  Entry& e = files_[p.file];
  e.lastUsed = frame_;
  return upload(e, d.width, d.height, d.rgba.data());
}

unsigned TextureCache::texture(const Texture& t) {
  if (t.width() <= 0 || t.height() <= 0) return 0;
  Entry& e = entries_[&t];
  e.lastUsed = frame_;
  // A new entry has id 0, so it uploads even if its version already equals the texture's.
  if (e.id && e.version == t.version()) return e.id;
  e.version = t.version();
  return upload(e, t.width(), t.height(), t.pixels().data());
}

void TextureCache::endFrame() {
  ++frame_;
  // A texture in code may be freed and its address reused: unused entries go.
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      glDeleteTextures(1, &it->second.id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace truck
