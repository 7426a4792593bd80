// A picture (or a plain coloured rectangle when it has none) on a UI node.
#pragma once
#include "platform/component.h"
#include "platform/picture.h"

namespace truck {

class Image : public Component {
 public:
  Asset<Picture> sprite;            // empty: a plain rectangle of color
  Color color{1.f, 1.f, 1.f, 1.f};  // tints the picture

  void describe(Describer& d) override;
};

}  // namespace truck
