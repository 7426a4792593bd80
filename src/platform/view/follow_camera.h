// A chase camera: glides behind and above the truck, after every other
// per-frame update, looking a little ahead of it so the road shows. It
// backs off and rises as far as a trailer lengthens what it follows, and
// comes in closer rather than through a roof or canopy in its way.
#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/link.h"
#include "platform/scene/game_script.h"
#include "platform/scene/placement_watch.h"
#include "platform/scene/scene.h"

namespace truck {

class MeshRenderer;
class VehicleRig;
class WheelCollider;

class FollowCamera : public GameScript {
 public:
  Link<SceneNode> target;     // the node followed; empty: the vehicle the player drives
  float distance = 14.f;      // behind the target, along its heading
  float height = 6.f;         // above the target
  float lookHeight = 2.f;     // the point looked at, above the target's origin
  float lookAhead = 3.f;      // and this far ahead of it
  float damping = 4.f;        // how fast it closes on its place, per second
  float trailerFactor = 0.9f; // metres further back per metre a trailer adds behind
  float clearance = 0.5f;     // kept between the camera and what stands in its way

  void start() override;
  void lateUpdate() override;
  void describe(Describer& d) override;

  // A drawn shape's box in the world: centre, unit axes and half sizes.
  struct Box {
    Vec3 centre, axis[3], half;
  };
  // A node's placement carried up the tree as Transform::localToWorld
  // takes it: position, turn and scale in the frame of the last node applied.
  struct Pose {
    Vec3 p{0.f}, s{1.f};
    Quat q{1.f, 0.f, 0.f, 0.f};
  };

  // The node followed now (the target, else the driven vehicle's).
  SceneNode* followed() const;
  // How far behind the followed node the camera aims to be, trailer included.
  float wantedDistance() const { return distance + extra_; }
  // Every drawn shape worked out afresh each frame, nothing kept between
  // frames: the plain way, for tests to hold the quick one against.
  void setThorough(bool on) { thorough_ = on; }

 private:
  // How far behind the followed node's origin its drawn parts reach, a
  // towed trailer's included; the bare truck's reach by its wheels where
  // they fall short of that.
  float rearReach(const SceneNode& t, Vec3 heading);
  // How far from `from` towards `dir` a sphere of the clearance's radius
  // goes before it meets a drawn shape other than what is followed;
  // `length` when nothing is in the way.
  float clearDistance(Vec3 from, Vec3 dir, float length);
  // The reach of one node's drawn shapes behind origin along back, or
  // atLeast where none reaches further; toOrigin, when given, the inverse
  // of the root's turn, the root standing at origin, and backInOrigin back
  // turned by it.
  struct ReachCache;
  float reachOf(ReachCache& cache, const SceneNode& root, const std::vector<MeshRenderer*>& shapes, Vec3 origin,
                Vec3 back, float atLeast, const Quat* toOrigin = nullptr, const Vec3* backInOrigin = nullptr);
  bool partOfTrain(const SceneNode& n) const;
  bool hidesNothing(const MeshRenderer& r) const;
  Vec3 wanted(const SceneNode& t, Vec3 heading) const;
  void place(const SceneNode& t, float k);

  float clearDistanceThoroughly(const Scene& scene, Vec3 from, Vec3 dir, float length) const;
  bool thorough_ = false;
  float baseReach_ = -1.f;  // the bare truck's, the least reach seen
  float extra_ = 0.f;       // the trailer's share of the distance, smoothed
  const SceneNode* train_ = nullptr;    // the node followed, this frame
  const SceneNode* trailer_ = nullptr;  // a towed trailer's body node, this frame
  float ownReach_ = -1.f;   // behind its own rearmost wheel, this frame; -1 without wheels
  // The followed node's and a towed trailer's parts.
  SceneList<MeshRenderer> trainShapes_, trailerShapes_;
  SceneList<WheelCollider> wheels_;
  // The followed node's rig and the wheels on its own body, as of a tree version.
  const SceneNode* partsOf_ = nullptr;
  uint64_t partsTree_ = 0;
  VehicleRig* rig_ = nullptr;
  // Each with its offset in the followed node's frame as last placed, while
  // its placement below that node holds.
  struct OwnWheel {
    WheelCollider* wheel;
    PlacementWatch watch;
    Vec3 local{0.f};
    bool known = false;
    bool pending = false;  // counts, and is not placed yet this frame
    float bound = 0.f;
  };
  std::vector<OwnWheel> ownWheels_;
  // Each shape's box centre in its root's frame and the length of its half
  // sizes, while its placement below the root holds: a bound on its reach
  // that spares working out its box in the world, or even reading the
  // shape, when it cannot be the rearmost. Only the root's own placement
  // moves them all. Whether they hold is told by the root's nodes, in tree
  // order, as the shapes are: one that did not move, with nothing moved
  // below it, vouches for every shape under it.
  struct ReachCache {
    struct Entry {
      Vec3 local{0.f};
      float radius = 0.f;
      Vec3 extent{std::numeric_limits<float>::infinity()};  // half extents along the root's axes
      bool known = false;
      bool restless = false;  // moved at the look before that too
      bool sorted = false;    // among the sorted ones
      bool loose = false;     // among those beside them
      uint64_t frame = 0;     // the look it was last worked out at
      uint64_t movedAt = 0;   // and last moved at
      Pose below;  // its placement carried up to the root, not including it: holds while known
    };
    struct Part {
      const SceneNode* node;
      uint32_t end;           // one past the last of its tree in the list
      uint32_t first, last;   // its tree's shapes, [first, last)
      uint64_t placed = ~uint64_t(0), below = ~uint64_t(0);  // its versions when last looked at
    };
    // A known shape by its bound along the way back as sorted, the lengths
    // of its centre's offset and extents, and the largest of those from it on.
    struct Item {
      float key;
      float length;
      uint32_t entry;
      float lengthAfter = 0.f;
    };
    const SceneNode* root = nullptr;
    uint64_t tree = 0;
    bool layout = false;  // the parts' shapes line up with the list; otherwise every shape is worked out
    std::vector<Entry> entries;
    std::vector<Part> parts;
    uint64_t frame = 0;  // looks taken
    std::vector<Item> sorted;     // largest key first
    std::vector<uint32_t> loose;  // every other shape: not known, or known since the sort
    size_t knownLoose = 0;
    Vec3 along{0.f};  // the way back, in the root's frame, when sorted
    bool dirty = true;
  };
  // How far the way back may turn, and how many shapes may come to be known
  // beside the sorted ones, before they are sorted again.
  static constexpr float kResortTurn = 0.05f;
  static constexpr size_t kLooseKnown = 8;
  ReachCache trainReach_, trailerReach_;
  static void layParts(const SceneNode& n, const std::vector<MeshRenderer*>& shapes, size_t& next,
                      std::vector<ReachCache::Part>& parts, bool isRoot);

  // The scene's shapes, top-level node by top-level node, each with its box
  // as last worked out: most of a scene stands still, and under a top-level
  // node where nothing has moved every known box still holds.
  struct KnownBox {
    Box box;
    PlacementWatch watch;
    bool known = false;
    // As the box was learnt: the length of its half sizes, its node's own
    // offset and scale, and its parents' placement. While they hold, the
    // node can only have turned about its centre.
    bool sphere = false;
    float size = 0.f;
    Vec3 ownAt{0.f}, ownScale{1.f};
    PlacementWatch above;
    // And its turn and scale in the world.
    Quat turn{1.f, 0.f, 0.f, 0.f};
    Vec3 scale{1.f};
  };
  struct Bound {
    Vec3 centre;
    float reach;  // the length of the half sizes; infinite while the box is not known
  };
  // A child of a top-level node with shapes under it, and the bounds of
  // their known boxes along the world's axes.
  struct Branch {
    const SceneNode* node;
    size_t begin, end;
    uint64_t seen = 0, topPlaced = 0;  // its subtree's and the top's own versions as last looked at
    bool checked = false;
    bool boxed = false;
    Vec3 lo{0.f}, hi{0.f};
    float size = 0.f;  // the farther corner's distance from the origin
  };
  struct Group {
    const SceneNode* top;
    size_t begin, end;
    size_t ownEnd = 0;  // the top's own shapes are [begin, ownEnd), its branches' after
    std::vector<Branch> branches;
    uint64_t seen = 0;  // the top's subtree version when its boxes were last brought up to date
    bool checked = false;
    // While it stands still: its shapes by the x of their centres, and
    // those always looked at.
    bool indexed = false;
    std::vector<uint32_t> byX, always;
    std::vector<Vec3> alwaysLo, alwaysHi;  // beside always
    std::vector<float> xs;
    float spread = 0.f;  // the largest reach among byX
    // byX again, cell by cell of a grid over x and z from its least corner.
    std::vector<uint32_t> cellStart, cellItems;
    float xMin = 0.f, zMin = 0.f, cell = 1.f;
    size_t nx = 0, nz = 0;
    // Those the index gives for a box round the way, in the index's order,
    // kept for the next ways within it: the way's box along the world's
    // axes for the always looked at (their places in always), the band of
    // centres over x and z for the rest.
    bool near = false;
    Vec3 nearLo{0.f}, nearHi{0.f};
    float nearXLo = 0.f, nearXHi = 0.f, nearZLo = 0.f, nearZHi = 0.f;
    std::vector<uint32_t> nearAlways, nearShapes;
  };
  static constexpr float kNearSpare = 8.f;  // how far the way may move before they are gathered again
  void gatherNear(Group& g, Vec3 wayLo, Vec3 wayHi, float xLo, float xHi, float zLo, float zHi);
  template <class F>
  void forCells(const Group& g, float xLo, float xHi, float zLo, float zHi, F&& f) const;
  static constexpr float kCell = 32.f;
  std::vector<uint32_t> cellFill_;  // where each cell's next shape goes, while indexing
  static constexpr float kIndexedReach = 50.f;
  void indexGroup(Group& g);
  void boxBranch(Branch& b);
  bool clearOf(const Branch& b, Vec3 from, Vec3 to) const;
  void gatherShapes(const Scene& scene);
  void forget(size_t i);
  uint64_t shapesTree_ = 0;  // the tree version the lists below were gathered at (no two scenes share one)
  std::vector<MeshRenderer*> sceneShapes_;
  std::vector<Group> groups_;
  std::vector<Bound> bounds_;    // side by side with sceneShapes_, read first
  std::vector<KnownBox> boxes_;  // and again
};

}  // namespace truck
