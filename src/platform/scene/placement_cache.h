// What a script works out from placements every frame, kept while the
// placements it came from hold (by the transform versions up their chains
// and the scene's tree version), so it gives the same floats as working it
// out again.
#pragma once
#include "platform/scene/placement_watch.h"
#include "platform/scene/scene.h"

namespace truck {

// A node's world position, read again only after a write to the node or a
// parent of it (a lift's end points, which never move).
class KnownPosition {
 public:
  Vec3 of(const SceneNode& n) {
    const Scene* s = n.scene();
    if (!s || &n != node_ || s->treeVersion() != tree_ || watch_.changed()) {
      position_ = n.transform().position();
      watch_.record(&n, nullptr);
      // A template has no tree version, and a long chain is watched through
      // a hash, which is no proof: neither is kept.
      node_ = s && watch_.exact() ? &n : nullptr;
      tree_ = s ? s->treeVersion() : 0;
    }
    return position_;
  }

 private:
  const SceneNode* node_ = nullptr;
  uint64_t tree_ = 0;
  Vec3 position_{0.f};
  PlacementWatch watch_;
};

// For a script that places its node every frame from another node's
// placement and its own (a map mark following the truck or a goal): once a
// write left the node as it was, to the bit, the same placements would give
// the same write again, so it can be passed over until one of them changes.
// Writing nothing also leaves the node's version alone, so what watches it
// (the chase camera, the physics) sees it stand still.
class SettledPlacement {
 public:
  // Whether the last write left the node as it was and nothing it was
  // worked out from has changed since: the node, the source, their
  // parents, the source taken, the tree.
  bool holds(const SceneNode& self, const SceneNode& source) const {
    return settled_ && &source == source_ && self.scene() && self.scene()->treeVersion() == tree_ &&
           !self_.changed() && !from_.changed();
  }
  // Called before and after the write.
  void before(const SceneNode& self) {
    position_ = self.transform().localPosition();
    rotation_ = self.transform().localRotation();
  }
  void after(const SceneNode& self, const SceneNode& source) {
    const Transform& t = self.transform();
    settled_ = self.scene() && bitwiseEqual(t.localPosition(), position_) && bitwiseEqual(t.localRotation(), rotation_);
    if (!settled_) return;
    source_ = &source;
    tree_ = self.scene()->treeVersion();
    self_.record(&self, nullptr);
    from_.record(&source, nullptr);
    // A chain too long to watch link by link is watched through a hash;
    // that is no proof, so such a write is never passed over.
    settled_ = self_.exact() && from_.exact();
  }

 private:
  bool settled_ = false;
  const SceneNode* source_ = nullptr;
  uint64_t tree_ = 0;
  Vec3 position_{0.f};
  Quat rotation_ = identityQuat();
  PlacementWatch self_, from_;
};

}  // namespace truck
