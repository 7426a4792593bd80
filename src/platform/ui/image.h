// A picture (or a plain coloured rectangle when it has none) on a UI node:
// a picture file the scene names, or a texture made in code (a downloaded
// icon), which is shown instead of the file while set.
#pragma once
#include <memory>

#include "platform/scene/component.h"
#include "platform/media/picture.h"
#include "platform/media/texture.h"

namespace truck {

class Image : public Component {
 public:
  Asset<Picture> sprite;            // empty: a plain rectangle of color
  Color color{1.f, 1.f, 1.f, 1.f};  // tints the picture
  // Shared with its owner (the panel that downloaded it); never read from
  // or written to scene files. Copies of the node show the same texture.
  std::shared_ptr<const Texture> texture;

  void onCopied(const Component& original) override;
  void describe(Describer& d) override;
};

}  // namespace truck
