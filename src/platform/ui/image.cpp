/*
 * A copy shares the original's texture, which describe() does not list as a field.
 */
#include "platform/ui/image.h"

namespace truck {

void Image::onCopied(const Component& original) { texture = static_cast<const Image&>(original).texture; }

void Image::describe(Describer& d) { d.field("sprite", sprite).field("color", color); }

}  // namespace truck
