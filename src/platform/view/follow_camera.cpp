#include "platform/view/follow_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/media/mesh_renderer.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle_rig.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"

namespace truck {

namespace {

// Heading only: the camera neither rolls nor pitches with the body, and a
// truck reversing keeps its heading, so the camera does not swing round.
Vec3 headingOf(const Transform& t) {
  Vec3 f = t.forward();
  f.y = 0;
  return glm::length(f) > 1e-4f ? glm::normalize(f) : kForward;
}

// Markers and map icons glow: they are no part of a truck's bulk and hide
// nothing.
bool glowing(const Material* m) { return m && Vec3(m->emission) != Vec3(0.f); }
bool glowing(const MeshRenderer& r) { return glowing(r.drawnMaterial()); }

using Box = FollowCamera::Box;

// The plain way: the node's whole matrix in the world.
Box boxFromMatrix(const MeshRenderer& r) {
  Mat4 m = r.node().transform().localToWorld();
  Box b;
  b.centre = Vec3(m[3]);
  for (int i = 0; i < 3; ++i) {
    Vec3 c = Vec3(m[i]);
    float len = glm::length(c);
    b.axis[i] = len > 1e-6f ? c / len : Vec3(i == 0, i == 1, i == 2);
    b.half[i] = 0.5f * len;
  }
  return b;
}

using Pose = FollowCamera::Pose;

Pose ownPose(const SceneNode& n) {
  const Transform& t = n.transform();
  return {t.localPosition(), t.localScale(), t.localRotation()};
}

// Applies n and its parents up to (not including) stop.
void climb(Pose& x, const SceneNode* n, const SceneNode* stop) {
  for (; n && n != stop; n = n->parent()) {
    const Transform& u = n->transform();
    x.p = u.localPosition() + u.localRotation() * (u.localScale() * x.p);
    x.q = u.localRotation() * x.q;
    x.s *= u.localScale();
  }
}

Pose worldPose(const SceneNode& n) {
  Pose x = ownPose(n);
  climb(x, n.parent(), nullptr);
  return x;
}

// The same box to the bit as boxFromMatrix, from the sums that matrix is
// made of: of glm's translate(I, p) * mat4_cast(q) scaled by s only the
// three columns the box reads, each term summed in glm's order (adding a
// zero can turn -0 into +0, so none is left out).
Box boxOfPose(const Pose& x) {
  const Vec3 p = x.p, s = x.s;
  const glm::mat3 rot = glm::mat3_cast(x.q);
  const Vec3 at{((1.f * p.x + 0.f * p.y) + 0.f * p.z) + 0.f, ((0.f * p.x + 1.f * p.y) + 0.f * p.z) + 0.f,
                ((0.f * p.x + 0.f * p.y) + 1.f * p.z) + 0.f};
  Box b;
  b.centre = Vec3(((0.f + 0.f) + 0.f) + at.x, ((0.f + 0.f) + 0.f) + at.y, ((0.f + 0.f) + 0.f) + at.z);
  for (int i = 0; i < 3; ++i) {
    const Vec3 col = rot[i];
    Vec3 c{((1.f * col.x + 0.f * col.y) + 0.f * col.z) + at.x * 0.f,
           ((0.f * col.x + 1.f * col.y) + 0.f * col.z) + at.y * 0.f,
           ((0.f * col.x + 0.f * col.y) + 1.f * col.z) + at.z * 0.f};
    c *= s[i];
    float len = glm::length(c);
    b.axis[i] = len > 1e-6f ? c / len : Vec3(i == 0, i == 1, i == 2);
    b.half[i] = 0.5f * len;
  }
  return b;
}

Box boxOf(const MeshRenderer& r) { return boxOfPose(worldPose(r.node())); }

// Where a ray enters a box grown by r, or a negative number when it misses
// it or starts inside it.
float rayEntersBox(const Box& b, Vec3 from, Vec3 dir, float r) {
  float t0 = 0.f, t1 = 1e30f;
  for (int i = 0; i < 3; ++i) {
    float o = glm::dot(from - b.centre, b.axis[i]), d = glm::dot(dir, b.axis[i]), e = b.half[i] + r;
    if (std::abs(d) < 1e-8f) {
      if (std::abs(o) > e) return -1.f;
      continue;
    }
    float a = (-e - o) / d, c = (e - o) / d;
    if (a > c) std::swap(a, c);
    t0 = std::max(t0, a);
    t1 = std::min(t1, c);
    if (t0 > t1) return -1.f;
  }
  // Starting inside: the camera's own pivot is in there, nothing to avoid.
  bool inside = true;
  for (int i = 0; i < 3; ++i)
    if (std::abs(glm::dot(from - b.centre, b.axis[i])) > b.half[i] + r) inside = false;
  return inside ? -1.f : t0;
}

// A ball round a shape far from the way, clearance and all: not worth the
// closer look.
bool farOff(Vec3 from, Vec3 dir, float length, float clearance, Vec3 centre, float reach) {
  Vec3 toCentre = centre - from;
  float along = std::clamp(glm::dot(toCentre, dir), 0.f, length);
  float bound = reach + clearance;
  return glm::dot(toCentre - dir * along, toCentre - dir * along) > bound * bound;
}

// The cell a coordinate falls in, from the grid's least one on: never
// less for a larger coordinate.
size_t cellOf(float v, float least, float cell) {
  const float c = std::floor((v - least) / cell);
  return c < 1e9f ? static_cast<size_t>(c) : size_t(1000000000);
}

// Two boxes along the world's axes that do not meet.
bool apart(Vec3 aLo, Vec3 aHi, Vec3 bLo, Vec3 bHi) {
  return aHi.x < bLo.x || aLo.x > bHi.x || aHi.y < bLo.y || aLo.y > bHi.y || aHi.z < bLo.z || aLo.z > bHi.z;
}

// Whether the node and every parent has a unit scale, so the node's world
// placement is a rigid motion and its shapes' offsets in its frame hold.
bool rigid(const SceneNode& n) {
  for (const SceneNode* p = &n; p; p = p->parent())
    if (p->transform().localScale() != Vec3(1.f)) return false;
  return true;
}

}  // namespace

SceneNode* FollowCamera::followed() const {
  if (target) return target.get();
  if (!node().scene()) return nullptr;
  VehicleRig* rig = VehicleRig::driven(*node().scene());
  if (!rig) return nullptr;
  RigidBody* body = rig->body();
  return body ? &body->node() : &rig->node();
}

// See-through shapes and glowing markers do not hide the truck, nor do its own.
bool FollowCamera::hidesNothing(const MeshRenderer& r) const {
  const Material* m = r.drawnMaterial();
  return !r.node().activeInHierarchy() || !r.enabled() || r.shape == MeshShape::Plane ||
         (m && m->color.w < 0.999f) || glowing(m) || partOfTrain(r.node());
}

bool FollowCamera::partOfTrain(const SceneNode& n) const {
  for (const SceneNode* p = &n; p; p = p->parent())
    if (p == train_ || (trailer_ && p == trailer_)) return true;
  return false;
}

float FollowCamera::rearReach(const SceneNode& t, Vec3 heading) {
  trailer_ = nullptr;
  // What the followed node's tree holds changes only with the tree.
  const uint64_t tree = t.scene() ? t.scene()->treeVersion() : 0;
  if (partsOf_ != &t || partsTree_ != tree || !t.scene()) {
    partsOf_ = &t;
    partsTree_ = tree;
    rig_ = t.getInParent<VehicleRig>();
    const RigidBody* own = t.getInParent<RigidBody>();
    ownWheels_.clear();
    for (WheelCollider* w : wheels_.of(t))
      if (w->node().getInParent<RigidBody>() == own) ownWheels_.push_back({w});
  }
  if (VehicleRig* rig = rig_)
    for (auto& w : rig->extraRearWheels())
      if (w)
        if (auto* body = w->node().getInParent<RigidBody>(); body && body->node().activeInHierarchy()) {
          trailer_ = &body->node();
          break;
        }
  const Vec3 origin = t.transform().position();
  const Vec3 back = -heading;
  // The bare truck ends a little behind its own rearmost wheel; anything
  // further back is towed. A towed trailer's wheels are on a body of its own.
  ownReach_ = -1.f;
  // Each wheel's offset in the truck's frame holds while its placement
  // below the truck does, and bounds its reach whatever the truck does: the
  // largest bound first, and only those that can still beat the rearmost
  // found are placed in the world (within a margin wider than the
  // shapes': the wheels are few).
  const bool steady = rigid(t) && !thorough_;
  const Quat toT = glm::inverse(t.transform().rotation());
  const Vec3 backInT = toT * back;
  const float margin = 0.01f + 2e-4f * glm::length(origin);
  // Its offset learnt again only when its placement below the truck has
  // changed: otherwise the one known holds but for rounding.
  auto place = [&](OwnWheel& o, bool moved) {
    const Vec3 at = o.wheel->node().transform().position();
    ownReach_ = std::max(ownReach_, glm::dot(at - origin, back) + o.wheel->radius + 1.f);
    o.pending = false;
    if (steady && moved) {
      o.local = toT * (at - origin);
      o.watch.record(&o.wheel->node(), &t);
      o.known = true;
    }
  };
  for (OwnWheel& o : ownWheels_) {
    o.pending = o.wheel->node().activeInHierarchy() && o.wheel->enabled();
    if (!o.pending) continue;
    if (!steady || !o.known || o.watch.changed()) place(o, true);
    else o.bound = glm::dot(o.local, backInT) + o.wheel->radius + 1.f;
  }
  for (;;) {
    OwnWheel* next = nullptr;
    for (OwnWheel& o : ownWheels_)
      if (o.pending && (!next || o.bound > next->bound)) next = &o;
    if (!next) break;
    if (!(next->bound + margin >= ownReach_)) break;
    place(*next, false);
  }
  // Only a reach beyond the bare truck's counts (what falls short of it
  // adds nothing to the distance), so what cannot pass that is not worked out.
  const float atLeast = ownReach_ >= 0.f && !thorough_ ? ownReach_ : 0.f;
  float reach = reachOf(trainReach_, t, trainShapes_.of(t), origin, back, atLeast, &toT, &backInT);
  if (trailer_)
    reach = std::max(reach, reachOf(trailerReach_, *trailer_, trailerShapes_.of(*trailer_), origin, back, reach));
  return reach;
}

namespace {

// A box's half extents along the world's axes.
Vec3 axisExtent(const Box& b) {
  Vec3 extent(0.f);
  for (int a = 0; a < 3; ++a) extent += glm::abs(b.axis[a]) * b.half[a];
  return extent;
}

// A shape's reach behind origin along back: its centre's and its box's
// extent that way.
float reachOfBox(const Box& b, Vec3 origin, Vec3 back) {
  float extent = 0.f;
  for (int i = 0; i < 3; ++i) extent += std::abs(glm::dot(b.axis[i], back)) * b.half[i];
  return glm::dot(b.centre - origin, back) + extent;
}


}  // namespace

// The root's nodes in tree order, each with its tree's end and shapes,
// taking the list's shapes as they come; the list lines up with the tree
// when every shape is taken.
void FollowCamera::layParts(const SceneNode& n, const std::vector<MeshRenderer*>& shapes, size_t& next,
                            std::vector<ReachCache::Part>& parts, bool isRoot) {
  size_t at = parts.size(), first = next;
  if (!isRoot) parts.push_back({&n, 0, static_cast<uint32_t>(next), 0});
  while (next < shapes.size() && &shapes[next]->node() == &n) ++next;
  for (auto& c : n.children()) layParts(*c, shapes, next, parts, false);
  if (!isRoot) {
    parts[at].end = static_cast<uint32_t>(parts.size());
    parts[at].first = static_cast<uint32_t>(first);
    parts[at].last = static_cast<uint32_t>(next);
  }
}

float FollowCamera::reachOf(ReachCache& cache, const SceneNode& root, const std::vector<MeshRenderer*>& shapes,
                            Vec3 origin, Vec3 back, float atLeast, const Quat* toOrigin, const Vec3* backInOrigin) {
  const size_t n = shapes.size();
  const uint64_t tree = root.scene() ? root.scene()->treeVersion() : 0;
  if (cache.root != &root || cache.tree != tree || cache.entries.size() != n || !root.scene()) {
    cache.root = &root;
    cache.tree = tree;
    cache.entries.assign(n, {});
    cache.parts.clear();
    size_t next = 0;
    layParts(root, shapes, next, cache.parts, true);
    cache.layout = next == n;
    cache.sorted.clear();
    cache.loose.clear();
    cache.dirty = true;
  }
  const bool bounded = cache.layout && root.scene() && rigid(root) && !thorough_;
  // The root placed at origin: its turn as the caller had it.
  const Vec3 rootAt = toOrigin ? origin : root.transform().position();
  const Quat toRoot = toOrigin ? *toOrigin : glm::inverse(root.transform().rotation());
  const Vec3 backInRoot = toOrigin && backInOrigin ? *backInOrigin : toRoot * back;
  const float offset = glm::dot(rootAt - origin, back);
  // Far more than the rounding of the sums in world coordinates this far
  // out (a float's step is 1.2e-7 of it; the walk and the box take a few
  // dozen sums, so 2e-5 leaves a hundredfold to spare); a shape whose bound
  // comes within it of the reach is worked out. Not much more: a load ending
  // a hand short of its bed would be worked out beside it every frame.
  const float margin = 0.01f + 2e-5f * (glm::length(rootAt) + glm::length(origin));
  auto counts = [&](size_t i) {
    const MeshRenderer* r = shapes[i];
    return r->node().activeInHierarchy() && r->enabled() && !glowing(*r);
  };
  float reach = atLeast;
  // Worked out in the world, as the bound's new start.
  auto exact = [&](size_t i, bool count) {
    ReachCache::Entry& e = cache.entries[i];
    const SceneNode& at = shapes[i]->node();
    Box b;
    if (thorough_) {
      b = boxFromMatrix(*shapes[i]);
    } else if (bounded && &at != &root) {
      // The walk up to the root holds with the shape's bound: it is taken
      // again from there, the same sums in the same order.
      if (!e.known) {
        e.below = ownPose(at);
        climb(e.below, at.parent(), &root);
      }
      Pose x = e.below;
      climb(x, &root, nullptr);
      b = boxOfPose(x);
    } else {
      b = boxOf(*shapes[i]);
    }
    if (count) reach = std::max(reach, reachOfBox(b, origin, back));
    // Known, its offset and size hold but for rounding, well within the margin.
    if (bounded && e.known) {
      e.frame = cache.frame;
      return;
    }
    e.local = toRoot * (b.centre - rootAt);
    e.radius = glm::length(b.half);
    // Learnt anew: its box's half extents along the root's axes, which hold
    // with its offset and bound its extent along any way back more tightly
    // than its corners' distance does for a long, flat or turned shape.
    if (!e.known && bounded) {
      Vec3 extent(0.f);
      for (int k = 0; k < 3; ++k) extent += glm::abs(toRoot * b.axis[k]) * b.half[k];
      e.extent = extent;
    }
    e.known = bounded;
    e.frame = cache.frame;
  };
  if (!bounded) {
    cache.dirty = true;
    for (size_t i = 0; i < n; ++i)
      if (counts(i)) exact(i, true);
    return reach;
  }
  // The shapes under a part placed anew no longer have a bound to go by;
  // a part that holds still, with nothing moved below it, vouches for all
  // its tree's shapes.
  const uint64_t frame = ++cache.frame;
  for (size_t p = 0; p < cache.parts.size();) {
    ReachCache::Part& part = cache.parts[p];
    const uint64_t placed = part.node->transform().version(), below = part.node->subtreeVersion();
    if (placed != part.placed) {
      part.placed = placed;
      part.below = below;
      for (uint32_t i = part.first; i < part.last; ++i) {
        ReachCache::Entry& e = cache.entries[i];
        e.known = false;
        e.restless = e.movedAt != 0 && e.movedAt + 1 == frame;
        e.movedAt = frame;
        if (e.sorted) cache.dirty = true;
        if (!e.loose) {
          e.loose = true;
          cache.loose.push_back(i);
        }
      }
      p = part.end;
    } else if (below != part.below) {
      part.below = below;
      ++p;
    } else {
      p = part.end;
    }
  }
  // Those not known that count are worked out. Those that do not are learnt
  // too, to be passed over by bound from then on, unless they move every
  // frame (markers): those are left without a bound, below every reach.
  auto learn = [&](uint32_t i) {
    if (counts(i)) exact(i, true);
    else if (!cache.entries[i].restless) exact(i, false);
  };
  auto bound = [&](uint32_t i) {
    const ReachCache::Entry& e = cache.entries[i];
    return glm::dot(e.local, backInRoot) + std::min(e.radius, glm::dot(e.extent, glm::abs(backInRoot)));
  };
  // A known shape whose bound can still beat the reach is worked out.
  auto consider = [&](uint32_t i) {
    if (bound(i) + offset + margin >= reach && cache.entries[i].frame != frame && counts(i)) exact(i, true);
  };
  // The known shapes stand sorted by their bound along the way back as it
  // was when they were sorted. Turned since by less than a small angle, a
  // shape's bound is at most its sorted one and the lengths of its centre's
  // offset and its extents times the turn, so the look ends at the first
  // whose sorted bound cannot reach.
  // Sorted again once one of them moves, the way back has turned too far,
  // or too many have come to be known beside them.
  float turn = glm::length(backInRoot - cache.along);
  if (cache.dirty || !(turn <= kResortTurn) || cache.knownLoose > kLooseKnown) {
    cache.sorted.clear();
    cache.loose.clear();
    for (uint32_t i = 0; i < n; ++i) {
      ReachCache::Entry& e = cache.entries[i];
      if (!e.known) learn(i);
      e.sorted = e.known;
      e.loose = !e.known;
      if (e.known) cache.sorted.push_back({bound(i), glm::length(e.local) + glm::length(e.extent), i});
      else cache.loose.push_back(i);
    }
    std::sort(cache.sorted.begin(), cache.sorted.end(), [](const ReachCache::Item& a, const ReachCache::Item& b) {
      return a.key > b.key || (a.key == b.key && a.entry < b.entry);
    });
    float longest = 0.f;
    for (size_t k = cache.sorted.size(); k-- > 0;)
      cache.sorted[k].lengthAfter = longest = std::max(longest, cache.sorted[k].length);
    cache.along = backInRoot;
    cache.dirty = false;
    turn = 0.f;
  }
  // Those beside the sorted ones: markers, and shapes placed anew since.
  cache.knownLoose = 0;
  for (uint32_t i : cache.loose) {
    if (!cache.entries[i].known) learn(i);
    if (cache.entries[i].known) {
      ++cache.knownLoose;
      consider(i);
    }
  }
  // Twice the margin: the bounds are worked out afresh beside the sorted
  // ones, from places known again since, both well within it.
  for (const ReachCache::Item& item : cache.sorted) {
    if (item.key + item.lengthAfter * turn + offset + 2.f * margin < reach) break;
    consider(item.entry);
  }
  return reach;
}

void FollowCamera::gatherShapes(const Scene& scene) {
  if (shapesTree_ == scene.treeVersion()) return;
  shapesTree_ = scene.treeVersion();
  sceneShapes_.clear();
  groups_.clear();
  for (auto& top : scene.roots()) {
    // In the order the top's whole tree gives them: its own, then each
    // child's tree in turn.
    const size_t begin = sceneShapes_.size();
    for (MeshRenderer* r : top->getAll<MeshRenderer>()) sceneShapes_.push_back(r);
    const size_t own = sceneShapes_.size();
    std::vector<Branch> branches;
    for (auto& child : top->children()) {
      const size_t from = sceneShapes_.size();
      child->getAllInChildren(sceneShapes_, true);
      if (sceneShapes_.size() > from) branches.push_back({child.get(), from, sceneShapes_.size()});
    }
    if (sceneShapes_.size() > begin) {
      groups_.push_back({top.get(), begin, sceneShapes_.size()});
      groups_.back().ownEnd = own;
      groups_.back().branches = std::move(branches);
    }
  }
  boxes_.assign(sceneShapes_.size(), KnownBox{});
  bounds_.resize(sceneShapes_.size());
  for (size_t i = 0; i < sceneShapes_.size(); ++i) forget(i);
}

void FollowCamera::forget(size_t i) {
  boxes_[i].known = false;
  boxes_[i].sphere = false;
  bounds_[i] = {Vec3(0.f), std::numeric_limits<float>::infinity()};
}

void FollowCamera::indexGroup(Group& g) {
  // Far-reaching shapes and those whose box is not known yet are looked at
  // every time; the rest are found by where their centres stand along x.
  g.always.clear();
  g.byX.clear();
  g.spread = 0.f;
  for (size_t i = g.begin; i < g.end; ++i) {
    const Bound& b = bounds_[i];
    if (!(b.reach <= kIndexedReach) || !std::isfinite(b.centre.x) || !std::isfinite(b.centre.z)) {
      g.always.push_back(static_cast<uint32_t>(i));
    } else {
      g.byX.push_back(static_cast<uint32_t>(i));
      g.spread = std::max(g.spread, b.reach);
    }
  }
  // The far-reaching ones by the bounds of their boxes along the world's
  // axes, grown by far more than the rounding of a ray's sums this far out;
  // those not known yet by bounds that take in everything.
  g.alwaysLo.clear();
  g.alwaysHi.clear();
  for (uint32_t i : g.always) {
    Vec3 lo(-std::numeric_limits<float>::infinity()), hi(std::numeric_limits<float>::infinity());
    if (boxes_[i].known) {
      const Box& b = boxes_[i].box;
      const Vec3 extent = axisExtent(b);
      const float spare = 0.01f + 1e-4f * (glm::length(b.centre) + glm::length(extent));
      lo = b.centre - extent - spare;
      hi = b.centre + extent + spare;
    }
    g.alwaysLo.push_back(lo);
    g.alwaysHi.push_back(hi);
  }
  std::sort(g.byX.begin(), g.byX.end(), [&](uint32_t a, uint32_t b) { return bounds_[a].centre.x < bounds_[b].centre.x; });
  g.xs.resize(g.byX.size());
  for (size_t k = 0; k < g.byX.size(); ++k) g.xs[k] = bounds_[g.byX[k]].centre.x;
  // And by cells of the ground: a road's scenery lines up along one axis,
  // where a look by x alone would pass over most of it.
  g.cellStart.clear();
  g.cellItems.clear();
  if (!g.byX.empty()) {
    float zMin = std::numeric_limits<float>::infinity(), zMax = -zMin;
    for (uint32_t i : g.byX) {
      zMin = std::min(zMin, bounds_[i].centre.z);
      zMax = std::max(zMax, bounds_[i].centre.z);
    }
    g.xMin = g.xs.front();
    g.zMin = zMin;
    g.cell = std::max({kCell, (g.xs.back() - g.xMin) / 64.f, (zMax - zMin) / 64.f});
    g.nx = cellOf(g.xs.back(), g.xMin, g.cell) + 1;
    g.nz = cellOf(zMax, zMin, g.cell) + 1;
    g.cellStart.assign(g.nx * g.nz + 1, 0);
    auto cellIndex = [&](uint32_t i) {
      return cellOf(bounds_[i].centre.z, g.zMin, g.cell) * g.nx + cellOf(bounds_[i].centre.x, g.xMin, g.cell);
    };
    for (uint32_t i : g.byX) ++g.cellStart[cellIndex(i) + 1];
    for (size_t c = 1; c < g.cellStart.size(); ++c) g.cellStart[c] += g.cellStart[c - 1];
    g.cellItems.resize(g.byX.size());
    cellFill_.assign(g.cellStart.begin(), g.cellStart.end() - 1);
    for (uint32_t i : g.byX) g.cellItems[cellFill_[cellIndex(i)]++] = i;
  }
  // Room for every shape the near lists could take, so gathering them
  // again as the way moves allocates nothing.
  g.nearAlways.reserve(g.always.size());
  g.nearShapes.reserve(g.byX.size());
  g.indexed = true;
  g.near = false;
}

// The shapes of the index's cells the band covers whose centres stand in
// it, cell by cell: a cell's place grows with its centre's, so no shape in
// the band lies in a cell outside them.
template <class F>
void FollowCamera::forCells(const Group& g, float xLo, float xHi, float zLo, float zHi, F&& f) const {
  if (!(xHi >= g.xMin && zHi >= g.zMin)) return;
  const size_t x0 = xLo > g.xMin ? std::min(cellOf(xLo, g.xMin, g.cell), g.nx - 1) : 0;
  const size_t x1 = std::min(cellOf(xHi, g.xMin, g.cell), g.nx - 1);
  const size_t z0 = zLo > g.zMin ? std::min(cellOf(zLo, g.zMin, g.cell), g.nz - 1) : 0;
  const size_t z1 = std::min(cellOf(zHi, g.zMin, g.cell), g.nz - 1);
  for (size_t cz = z0; cz <= z1; ++cz)
    for (size_t c = cz * g.nx + x0, last = cz * g.nx + x1; c <= last; ++c)
      for (uint32_t k = g.cellStart[c]; k < g.cellStart[c + 1]; ++k) {
        const uint32_t i = g.cellItems[k];
        const Vec3 at = bounds_[i].centre;
        if (at.x >= xLo && at.x <= xHi && at.z >= zLo && at.z <= zHi) f(i);
      }
}

void FollowCamera::gatherNear(Group& g, Vec3 wayLo, Vec3 wayHi, float xLo, float xHi, float zLo, float zHi) {
  g.nearLo = wayLo - kNearSpare;
  g.nearHi = wayHi + kNearSpare;
  g.nearXLo = xLo - kNearSpare;
  g.nearXHi = xHi + kNearSpare;
  g.nearZLo = zLo - kNearSpare;
  g.nearZHi = zHi + kNearSpare;
  g.nearAlways.clear();
  g.nearShapes.clear();
  for (size_t k = 0; k < g.always.size(); ++k) {
    const Vec3 &lo = g.alwaysLo[k], &hi = g.alwaysHi[k];
    if (!apart(g.nearLo, g.nearHi, lo, hi)) g.nearAlways.push_back(static_cast<uint32_t>(k));
  }
  forCells(g, g.nearXLo, g.nearXHi, g.nearZLo, g.nearZHi, [&](uint32_t i) { g.nearShapes.push_back(i); });
  g.near = true;
}


void FollowCamera::boxBranch(Branch& b) {
  Vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  for (size_t i = b.begin; i < b.end; ++i) {
    const KnownBox& k = boxes_[i];
    if (!k.known) return;
    const Vec3 extent = axisExtent(k.box);
    lo = glm::min(lo, k.box.centre - extent);
    hi = glm::max(hi, k.box.centre + extent);
  }
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(lo[a]) || !std::isfinite(hi[a])) return;
  b.lo = lo;
  b.hi = hi;
  b.size = std::max(glm::length(lo), glm::length(hi));
  b.boxed = true;
}

bool FollowCamera::clearOf(const Branch& b, Vec3 from, Vec3 to) const {
  // A box grown by the clearance along its own axes stands within its
  // bounds grown by twice that; beyond that by far more than the rounding
  // of the ray's sums this far out, the way meets none of the branch's boxes.
  const float gap = 2.f * clearance + 0.01f + 1e-4f * (b.size + glm::length(from) + glm::length(to));
  const Vec3 lo = glm::min(from, to) - gap, hi = glm::max(from, to) + gap;
  for (int a = 0; a < 3; ++a)
    if (hi[a] < b.lo[a] || lo[a] > b.hi[a]) return true;
  return false;
}

float FollowCamera::clearDistance(Vec3 from, Vec3 dir, float length) {
  Scene* scene = node().scene();
  if (!scene || length <= 0.f) return length;
  if (thorough_) return clearDistanceThoroughly(*scene, from, dir, length);
  gatherShapes(*scene);
  auto farOff = [&](Vec3 centre, float reach) __attribute__((always_inline)) {
    return truck::farOff(from, dir, length, clearance, centre, reach);
  };
  float nearest = length;
  // A shape checked in full, its box brought up to date; `still` when
  // nothing around it has moved, so a shape left out need not be forgotten.
  auto look = [&](size_t i, bool still) {
    if (still && farOff(bounds_[i].centre, bounds_[i].reach)) return;
    KnownBox& known = boxes_[i];
    // A known box that still holds is tried first: most shapes near the way
    // miss it, and are passed over without reading what they are. Under a
    // top-level node where nothing has moved every known box holds.
    const bool holds = known.known && (still || !known.watch.changed());
    MeshRenderer* r = sceneShapes_[i];
    // Turned in place since its box was learnt (a windmill's blades): its
    // centre is where it was and its size the same but for rounding, so a
    // ball a little larger round it bounds it however it turns, and far
    // from the way it need not be worked out again.
    if (!holds && !still && known.sphere && !known.above.changed() &&
        bitwiseEqual(r->node().transform().localPosition(), known.ownAt) &&
        bitwiseEqual(r->node().transform().localScale(), known.ownScale)) {
      known.known = false;
      bounds_[i].reach = known.size + 1e-4f * known.size + 1e-6f;
      if (farOff(bounds_[i].centre, bounds_[i].reach)) return;
    }
    float hit = -1.f;
    if (holds) {
      if (!still && farOff(bounds_[i].centre, bounds_[i].reach)) return;
      hit = rayEntersBox(known.box, from, dir, clearance);
      if (!(hit >= 0.f && hit < nearest)) return;
    }
    auto learn = [&](const Pose& moved) {
      known.box = boxOfPose(moved);
      known.turn = moved.q;
      known.scale = moved.s;
      known.watch.record(&r->node(), nullptr);
      known.known = true;
      known.size = glm::length(known.box.half);
      bounds_[i] = {known.box.centre, known.size};
      known.above.record(r->node().parent(), nullptr);
      known.ownAt = r->node().transform().localPosition();
      known.ownScale = r->node().transform().localScale();
      known.sphere = true;
    };
    if (hidesNothing(*r)) {
      // Left unchecked while things move: not to be trusted later. Standing
      // still, its box is worth knowing: next time the line misses it first.
      if (!still) forget(i);
      else if (!holds) learn(worldPose(r->node()));
      return;
    }
    if (!holds) {
      const Pose moved = worldPose(r->node());
      // Moved without turning or growing (a lift's deck): its box has the
      // same axes and sizes to the bit about its new centre, and far from
      // the way it need not be worked out.
      if (!still && known.sphere && bitwiseEqual(moved.q, known.turn) && bitwiseEqual(moved.s, known.scale) &&
          std::isfinite(moved.p.x) && std::isfinite(moved.p.y) && std::isfinite(moved.p.z)) {
        known.known = false;
        bounds_[i] = {moved.p, known.size + 1e-4f * known.size + 1e-6f};
        if (farOff(bounds_[i].centre, bounds_[i].reach)) return;
      }
      learn(moved);
      if (farOff(bounds_[i].centre, bounds_[i].reach)) return;
      hit = rayEntersBox(known.box, from, dir, clearance);
    }
    if (hit >= 0.f && hit < nearest) nearest = hit;
  };
  // Where things move, the two commonest ways look passes a shape over, taken
  // first: a box that holds, or a shape turned in place, far from the way.
  // Otherwise look takes it from the start, to the same end.
  auto passedOver = [&](size_t i) {
    KnownBox& known = boxes_[i];
    if (known.known && !known.watch.changed()) return farOff(bounds_[i].centre, bounds_[i].reach);
    // Left unchecked last time (a marker), and still hiding nothing: left so.
    if (!known.known && !known.sphere) return hidesNothing(*sceneShapes_[i]);
    const Transform& t = sceneShapes_[i]->node().transform();
    if (known.sphere && !known.above.changed() && bitwiseEqual(t.localPosition(), known.ownAt) &&
        bitwiseEqual(t.localScale(), known.ownScale)) {
      known.known = false;
      bounds_[i].reach = known.size + 1e-4f * known.size + 1e-6f;
      return farOff(bounds_[i].centre, bounds_[i].reach);
    }
    return false;
  };
  const Vec3 to = from + dir * length;
  // A box grown by the clearance along its own axes stands within its
  // bounds grown by twice that: the way kept clear of those meets it nowhere.
  const float spare = 2.f * clearance + 1e-4f * (glm::length(from) + glm::length(to));
  const Vec3 wayLo = glm::min(from, to) - spare, wayHi = glm::max(from, to) + spare;
  for (Group& g : groups_) {
    // The followed node's own tree hides nothing of itself. Its boxes go
    // unchecked, so the next look at it checks each one again.
    if (g.top == train_ || (trailer_ && g.top == trailer_)) {
      // Only a look at it marks its branches checked.
      if (g.checked) {
        g.checked = false;
        g.indexed = false;
        for (Branch& b : g.branches) b.checked = b.boxed = false;
      }
      continue;
    }
    // Nothing under this top-level node has moved since its boxes were
    // brought up to date: every known box holds, and only shapes near the
    // way need a look.
    if (g.checked && g.top->subtreeVersion() == g.seen) {
      if (!g.indexed) indexGroup(g);
      // One of those always looked at, when its bounds come near the way.
      auto lookAlways = [&](size_t k) {
        const Vec3 &lo = g.alwaysLo[k], &hi = g.alwaysHi[k];
        if (apart(wayLo, wayHi, lo, hi)) return;
        look(g.always[k], true);
        // Known from now on (most often a shape passed over while its
        // group moved): sorted in with the rest next time.
        if (std::isinf(lo.x) && boxes_[g.always[k]].known) g.indexed = false;
      };
      // Every shape near enough the way has its centre within this much
      // of the way's ends along x and z (a metre spare for rounding).
      float margin = g.spread + clearance + 1.f;
      float zLo = std::min(from.z, to.z) - margin, zHi = std::max(from.z, to.z) + margin;
      const float xLo = std::min(from.x, to.x) - margin, xHi = std::max(from.x, to.x) + margin;
      // What the index gives for a box holding this way's: the same shapes
      // as for the way alone, once the same tests leave out those beyond it,
      // in the same order. Held within the finite box kept, the way is finite.
      const bool within = g.near && xLo >= g.nearXLo && xHi <= g.nearXHi && zLo >= g.nearZLo && zHi <= g.nearZHi &&
                          wayLo.x >= g.nearLo.x && wayLo.y >= g.nearLo.y && wayLo.z >= g.nearLo.z &&
                          wayHi.x <= g.nearHi.x && wayHi.y <= g.nearHi.y && wayHi.z <= g.nearHi.z;
      if (within || (!g.cellStart.empty() && std::isfinite(xLo) && std::isfinite(xHi) && std::isfinite(zLo) &&
                     std::isfinite(zHi) && std::isfinite(wayLo.y) && std::isfinite(wayHi.y))) {
        if (!within) gatherNear(g, wayLo, wayHi, xLo, xHi, zLo, zHi);
        for (uint32_t k : g.nearAlways) lookAlways(k);
        for (uint32_t i : g.nearShapes) {
          const Vec3 at = bounds_[i].centre;
          if (at.x >= xLo && at.x <= xHi && at.z >= zLo && at.z <= zHi) look(i, true);
        }
        g.seen = g.top->subtreeVersion();
        g.checked = true;
        continue;
      }
      for (size_t k = 0; k < g.always.size(); ++k) lookAlways(k);
      if (!g.cellStart.empty() && std::isfinite(xLo) && std::isfinite(xHi) && std::isfinite(zLo) && std::isfinite(zHi)) {
        // The same shapes, found by the cells the way's box covers.
        forCells(g, xLo, xHi, zLo, zHi, [&](uint32_t i) { look(i, true); });
      } else {
        auto lo = std::lower_bound(g.xs.begin(), g.xs.end(), xLo);
        auto hi = std::upper_bound(lo, g.xs.end(), xHi);
        for (auto k = lo; k != hi; ++k) {
          uint32_t i = g.byX[static_cast<size_t>(k - g.xs.begin())];
          float z = bounds_[i].centre.z;
          if (z >= zLo && z <= zHi) look(i, true);
        }
      }
    } else {
      g.indexed = false;
      // Something under it moved, most often in one branch (a marker, a
      // lift): a branch where nothing has moved, below a top that holds
      // still, keeps its known boxes, and once they are all known, the box
      // round them tells whether the way can come near any of them.
      const uint64_t topPlaced = g.top->transform().version();
      for (size_t i = g.begin; i < g.ownEnd; ++i)
        if (!passedOver(i)) look(i, false);
      for (Branch& b : g.branches) {
        const uint64_t below = b.node->subtreeVersion();
        if (b.checked && below == b.seen && topPlaced == b.topPlaced) {
          if (!b.boxed) boxBranch(b);
          if (!b.boxed || !clearOf(b, from, to)) for (size_t i = b.begin; i < b.end; ++i) look(i, true);
        } else {
          b.boxed = false;
          for (size_t i = b.begin; i < b.end; ++i)
            if (!passedOver(i)) look(i, false);
        }
        b.seen = below;
        b.topPlaced = topPlaced;
        b.checked = true;
      }
    }
    g.seen = g.top->subtreeVersion();
    g.checked = true;
  }
  return nearest;
}

float FollowCamera::clearDistanceThoroughly(const Scene& scene, Vec3 from, Vec3 dir, float length) const {
  float nearest = length;
  for (MeshRenderer* r : scene.findAll<MeshRenderer>(true)) {
    if (hidesNothing(*r)) continue;
    Box b = boxFromMatrix(*r);
    if (farOff(from, dir, length, clearance, b.centre, glm::length(b.half))) continue;
    float hit = rayEntersBox(b, from, dir, clearance);
    if (hit >= 0.f && hit < nearest) nearest = hit;
  }
  return nearest;
}

Vec3 FollowCamera::wanted(const SceneNode& t, Vec3 heading) const {
  const Transform& tr = t.transform();
  float d = wantedDistance();
  // Further back and more than as much higher: a steeper look down, over
  // the trailer to the road ahead.
  float h = height + (distance > 0.f ? extra_ * 1.6f * height / distance : 0.f);
  return tr.position() - heading * d + kUp * h;
}

void FollowCamera::place(const SceneNode& t, float k) {
  const Transform& tr = t.transform();
  train_ = &t;
  // Only turns make the heading, and nothing here turns what is followed.
  const Vec3 heading = headingOf(tr);
  float reach = rearReach(t, heading);
  // Without wheels to tell, the least reach seen is the bare truck's.
  baseReach_ = ownReach_ >= 0.f ? ownReach_ : baseReach_ < 0.f ? reach : std::min(baseReach_, reach);
  extra_ += (std::max(0.f, reach - baseReach_) * trailerFactor - extra_) * k;

  Vec3 p = transform().position();
  p += (wanted(t, heading) - p) * k;
  // Pulled in along the line from the truck rather than through a roof;
  // it glides back out from there once the way is clear.
  Vec3 pivot = tr.position() + kUp * lookHeight;
  Vec3 ray = p - pivot;
  float len = glm::length(ray);
  if (len > 1e-3f) {
    Vec3 dir = ray / len;
    float clear = clearDistance(pivot, dir, len);
    if (clear < len) p = pivot + dir * std::max(clear, 0.f);
  }
  transform().setPosition(p);
  transform().lookAt(tr.position() + heading * lookAhead + kUp * lookHeight);
}

void FollowCamera::start() {
  const SceneNode* t = followed();
  if (!t) return;
  extra_ = 0.f;
  baseReach_ = -1.f;
  place(*t, 1.f);
}

void FollowCamera::lateUpdate() {
  const SceneNode* t = followed();
  if (!t) return;
  place(*t, 1.f - std::exp(-damping * runtime().deltaTime()));
}

void FollowCamera::describe(Describer& d) {
  d.field("target", target)
      .field("distance", distance)
      .field("height", height)
      .field("lookHeight", lookHeight)
      .field("lookAhead", lookAhead)
      .field("damping", damping)
      .field("trailerFactor", trailerFactor)
      .field("clearance", clearance);
}

}  // namespace truck
