// Telling cheaply whether a node has moved in the world since last looked
// at, through the transform versions up its chain of parents.
#pragma once
#include <cstdint>

#include "platform/scene/scene_node.h"

namespace truck {

// A fingerprint of a node's placement up to (not including) stop: every
// write to a transform on the way, or a change of parents, changes it.
inline uint64_t placementKey(const SceneNode* n, const SceneNode* stop = nullptr) {
  uint64_t h = 1469598103934665603ull;
  for (; n && n != stop; n = n->parent()) {
    h = (h ^ reinterpret_cast<uintptr_t>(n)) * 1099511628211ull;
    h = (h ^ n->transform().version()) * 1099511628211ull;
  }
  return h;
}

// Watches a node's placement up to (not including) stop through the
// transform versions on the way. Moving a node or giving it another parent
// bumps its version, so while every version on the chain holds, so does the
// chain itself; checked from the node up, a changed link is met before any
// link above it that may since have gone.
class PlacementWatch {
 public:
  void record(const SceneNode* n, const SceneNode* stop) {
    node_ = n;
    stop_ = stop;
    count_ = 0;
    deep_ = false;
    partial_ = false;
    for (const SceneNode* p = n; p && p != stop; p = p->parent()) {
      if (count_ == kInline) {
        deep_ = true;
        key_ = placementKey(n, stop);
        return;
      }
      links_[count_++] = {&p->transform(), p->transform().version()};
    }
  }
  bool changed() const {
    if (deep_) return placementKey(node_, stop_) != key_;
    for (int i = 0; i < count_; ++i)
      if (links_[i].t->version() != links_[i].version) return true;
    return false;
  }
  // The node itself was written, nothing above it: cheaper than recording
  // the chain again.
  void refreshSelf() {
    if (deep_ || partial_) record(node_, stop_);
    else links_[0].version = links_[0].t->version();
  }
  // Watched link by link (not through a hash of a long chain).
  bool exact() const { return !deep_; }
  // What a check reads first, to fetch ahead.
  const void* firstLink() const { return count_ ? static_cast<const void*>(links_[0].t) : nullptr; }
  // Forgets the chain: the next check reports a change.
  void reset() {
    count_ = 1;
    deep_ = false;
    partial_ = true;
    links_[0] = {&node_->transform(), ~uint64_t(0)};
  }

 private:
  static constexpr int kInline = 4;
  struct Link {
    const Transform* t;
    uint64_t version;
  };
  Link links_[kInline];  // what every check reads; the rest only for long chains
  int count_ = 0;
  bool deep_ = false;
  bool partial_ = false;  // reset: the chain above is not recorded
  const SceneNode* node_ = nullptr;
  const SceneNode* stop_ = nullptr;
  uint64_t key_ = 0;
};

}  // namespace truck
