#include "missions/stored_int.h"

#include <stdexcept>

#include "platform/scene/runtime.h"

namespace truck {

PrefStore* storeOf(const Describable& obj) {
  if (const TypeRegistry* r = obj.registry())
    if (Runtime* rt = r->runtime()) return &rt->store();
  // Made in code: only its scene knows the runtime.
  if (auto* c = dynamic_cast<const Component*>(&obj)) {
    try {
      return &c->runtime().store();
    } catch (const std::logic_error&) {
    }
  }
  return nullptr;
}

}  // namespace truck
