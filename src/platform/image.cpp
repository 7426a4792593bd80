/*
 * Hands the image's fields to a describer, each under a name.
 */
#include "platform/image.h"

namespace truck {

void Image::describe(Describer& d) { d.field("sprite", sprite).field("color", color); }

}  // namespace truck
