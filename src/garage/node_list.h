// Lists of scene nodes of which the garage shows one entry at a time: the
// parts of a category, the rims of a set, the level layouts of a map.
#pragma once
#include <vector>

#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

using NodeList = std::vector<Link<SceneNode>>;

// Empty links (a node destroyed or never set) are passed over.
inline void setActive(const Link<SceneNode>& node, bool on) {
  if (node) node->setActive(on);
}
inline void setAllActive(const NodeList& nodes, bool on) {
  for (auto& n : nodes) setActive(n, on);
}
inline bool holdsIndex(const NodeList& nodes, int index) {
  return index >= 0 && index < static_cast<int>(nodes.size());
}
// Hides every entry, then shows the one at index; an index the list does
// not hold shows entry 0 instead, so a bad stored value never breaks the
// scene. Returns the index shown.
inline int showOnly(const NodeList& nodes, int index) {
  setAllActive(nodes, false);
  if (!holdsIndex(nodes, index)) index = 0;
  if (nodes.empty()) return 0;
  setActive(nodes[static_cast<size_t>(index)], true);
  return index;
}

}  // namespace truck
