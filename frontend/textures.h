// GL textures of the pictures the interface shows: picture files named by
// scenes (decoded once, kept while shown) and textures made in code, such
// as downloaded icons (uploaded again whenever their pixels change).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace truck {

class Picture;
class Texture;

class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // 0 when the file cannot be read or decoded (said once on standard error).
  unsigned picture(const Picture& p);
  unsigned texture(const Texture& t);
  // Textures not asked for in the last few hundred frames are freed.
  void endFrame();
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    unsigned id = 0;
    uint64_t version = 0;
    uint64_t lastUsed = 0;
  };
  unsigned upload(Entry& e, int width, int height, const uint8_t* rgba);

  std::unordered_map<std::string, Entry> files_;
  std::unordered_map<const Texture*, Entry> entries_;
  std::unordered_set<std::string> failed_;
  uint64_t frame_ = 0;
};

}  // namespace truck
