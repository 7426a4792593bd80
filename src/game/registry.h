// Every component type of the game, by the name scene files use.
#pragma once
#include <memory>

#include "platform/scene/runtime.h"

namespace truck {

void registerGameTypes(TypeRegistry& r);
// A runtime that knows the game's types as well as the built-in ones.
std::unique_ptr<Runtime> makeGameRuntime(Runtime::Options o = {});

}  // namespace truck
