// A shared data asset listing node templates in order (a truck roster):
// {"type": "SceneNodeArray", "array": ["trucks/a.json", ...]}.
#pragma once
#include <vector>

#include "platform/scene/describe.h"
#include "platform/scene/scene_node.h"

namespace truck {

class SceneNodeArray : public Describable {
 public:
  std::vector<Link<SceneNode>> array;  // template roots, copied with instantiate

  size_t size() const { return array.size(); }
  SceneNode* operator[](size_t i) const { return i < array.size() ? array[i].get() : nullptr; }

  void describe(Describer& d) override { d.field("array", array); }
};

}  // namespace truck
