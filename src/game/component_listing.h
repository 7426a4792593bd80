// The `truckgame components` listing: every registered type with its fields
// and operations, one type per line, for scene authors.
#pragma once
#include <string>

#include "platform/scene/describe.h"

namespace truck {

std::string listComponentTypes(const TypeRegistry& types);

}  // namespace truck
