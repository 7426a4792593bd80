/*
 * World placement is worked out on demand by walking from a node up to its root; what is stored is
 * local position, rotation and scale. World setters convert their argument into the parent's space
 * and end in the local setters, which raise version counters up the tree. Structure changes move
 * ownership between a parent's child list and the scene's root list, then settle the active flags
 * of the moved subtree and tell the scene which nodes changed. A node without a scene is a
 * template: it can be built and placed, but has no runtime and cannot be re-parented.
 */
#include "platform/scene/scene_node.h"

#include <charconv>
#include <stdexcept>

#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"

namespace truck {

// ---- Transform ----

namespace {

// glm's quaternion times vector, the same operations in the same order, but
// inlined: the walks up the tree below call it once a level.
[[gnu::always_inline]] inline Vec3 rotated(const Quat& q, const Vec3& v) {
  const Vec3 qv(q.x, q.y, q.z);
  const Vec3 uv(glm::cross(qv, v));
  const Vec3 uuv(glm::cross(qv, uv));
  return v + ((uv * q.w) + uuv) * 2.f;
}

}  // namespace

// Raises subtreeVersion_ on this node and each ancestor, so one comparison at the top reveals a
// move anywhere below. Descendants' own version_ stays the same although their world placement
// changed too.
void Transform::bump() {
  ++version_;
  if (Scene* s = owner_.scene()) ++s->placementWrites_;
  for (SceneNode* n = &owner_; n; n = n->parent_) ++n->subtreeVersion_;
}

void Transform::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  bump();
}
void Transform::setLocalRotation(Quat q) {
  // rotated() is only correct for unit quaternions.
  localRotation_ = glm::normalize(q);
  bump();
}
void Transform::setLocalScale(Vec3 s) {
  localScale_ = s;
  bump();
}

Quat Transform::rotation() const {
  Quat q = localRotation_;
  for (SceneNode* p = owner_.parent(); p; p = p->parent()) q = p->transform().localRotation_ * q;
  return q;
}

// Multiplies axis by axis and ignores rotations between levels. Under a parent scaled (2,1,1), a
// child turned 90 degrees about z still reports (2,1,1), though its own y axis is the stretched
// one.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (SceneNode* p = owner_.parent(); p; p = p->parent()) s *= p->transform().localScale_;
  return s;
}

Vec3 Transform::position() const {
  SceneNode* p = owner_.parent();
  return p ? p->transform().transformPoint(localPosition_) : localPosition_;
}

Vec3 Transform::transformPoint(Vec3 local) const {
  // Scale, then rotate, then translate, at each level. With scale 2, a 90 degree turn about z and
  // position (5,0,0), the point (1,0,0) becomes (2,0,0), (0,2,0), then (5,2,0).
  Vec3 v = localPosition_ + rotated(localRotation_, localScale_ * local);
  for (SceneNode* p = owner_.parent(); p; p = p->parent()) {
    const Transform& t = p->transform();
    v = t.localPosition_ + rotated(t.localRotation_, t.localScale_ * v);
  }
  return v;
}

// Gives the results of position(), rotation() and lossyScale() in a single walk.
void Transform::worldPose(Vec3& p, Quat& q, Vec3& s) const {
  p = localPosition_;
  s = localScale_;
  q = localRotation_;
  for (SceneNode* n = owner_.parent(); n; n = n->parent()) {
    const Transform& t = n->transform();
    p = t.localPosition_ + rotated(t.localRotation_, t.localScale_ * p);
    q = t.localRotation_ * q;
    s *= t.localScale_;
  }
}

// Undoes a pose in reverse order: translation, rotation, scale. An axis with zero scale yields 0
// instead of a division by zero.
Vec3 Transform::toLocal(Vec3 world, Vec3 p, Quat q, Vec3 s) {
  Vec3 local = glm::inverse(q) * (world - p);
  return {s.x != 0 ? local.x / s.x : 0.f, s.y != 0 ? local.y / s.y : 0.f, s.z != 0 ? local.z / s.z : 0.f};
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  Vec3 p, s;
  Quat q;
  worldPose(p, q, s);
  return toLocal(world, p, q, s);
}

Mat4 Transform::localToWorld() const {
  Vec3 p, s;
  Quat q;
  worldPose(p, q, s);
  Mat4 m = glm::translate(Mat4(1.f), p) * glm::mat4_cast(q);
  return glm::scale(m, s);
}

void Transform::setPosition(Vec3 p) {
  SceneNode* parent = owner_.parent();
  setLocalPosition(parent ? parent->transform().inverseTransformPoint(p) : p);
}

void Transform::setRotation(Quat q) {
  SceneNode* parent = owner_.parent();
  // World rotation is parent times local, so the parent's inverse goes on the left.
  setLocalRotation(parent ? glm::inverse(parent->transform().rotation()) * q : q);
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
  SceneNode* parent = owner_.parent();
  if (!parent) {
    setLocalPosition(p);
    setLocalRotation(q);
    return;
  }
  // The parent's placement once for both, as setPosition and setRotation
  // would each find it.
  Vec3 pp, ps;
  Quat pq;
  parent->transform().worldPose(pp, pq, ps);
  setLocalPosition(toLocal(p, pp, pq, ps));
  setLocalRotation(glm::inverse(pq) * q);
}

void Transform::lookAt(Vec3 target, Vec3 up) {
  Vec3 d = target - position();
  // A target at the node's own position gives no direction, so the rotation is kept.
  if (glm::length(d) > 0) setRotation(lookRotation(d, up));
}

void Transform::rotate(Vec3 e, bool worldSpace) { rotate(quatFromEuler(e), worldSpace); }

void Transform::rotate(Quat r, bool worldSpace) {
  // Multiplying on the left turns about the world's axes, on the right about the node's own.
  if (worldSpace) setRotation(r * rotation());
  else setLocalRotation(localRotation_ * r);
}

void Transform::translate(Vec3 d, bool worldSpace) {
  // A local offset is rotated but not scaled, so its length is in world units either way.
  setPosition(position() + (worldSpace ? d : rotation() * d));
}

// ---- SceneNode ----

SceneNode::SceneNode(std::string name) : name_(std::move(name)), transform_(*this) {}

SceneNode::~SceneNode() {
  markDead();
  children_.clear();
  // All components are marked before the first is destroyed, and the children are gone by then.
  for (auto& c : components_) c->markDead();
  components_.clear();
}

Runtime& SceneNode::runtime() const {
  if (!scene_) throw std::logic_error("node " + name_ + " is a template and has no runtime");
  return scene_->runtime();
}

SceneNode* SceneNode::findChild(std::string_view name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

int SceneNode::siblingIndex() const {
  // A parentless template has no sibling list; it searches its own children, does not find itself
  // and returns -1.
  const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots() : children_);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

bool SceneNode::isChildOf(const SceneNode& other) const {
  for (SceneNode* p = parent_; p; p = p->parent_)
    if (p == &other) return true;
  return false;
}

std::string SceneNode::path() const {
  std::string p = parent_ ? parent_->path() : std::string();
  return p + "/" + name_;
}

SceneNode& SceneNode::addChild(std::unique_ptr<SceneNode> child) {
  if (!child) throw std::logic_error("node " + name_ + ": no child to add");
  if (child->scene_ || child->parent_) throw std::logic_error("node " + child->name_ + " already has a place in a tree");
  if (scene_) return scene_->adopt(std::move(child), this);
  SceneNode& ref = *child;
  ref.parent_ = this;
  children_.push_back(std::move(child));
  return ref;
}

void SceneNode::setSceneRecursive(Scene* s) {
  scene_ = s;
  for (auto& c : children_) c->setSceneRecursive(s);
}

std::unique_ptr<SceneNode> SceneNode::detach(SceneNode* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it)
    if (it->get() == child) {
      auto p = std::move(*it);
      children_.erase(it);
      p->parent_ = nullptr;
      return p;
    }
  return nullptr;
}

// A null parent makes the node a root of its scene. All checks come before the first change, so a
// refused call leaves the tree as it was.
void SceneNode::setParent(SceneNode* parent, bool keepWorld) {
  if (parent == parent_) return;
  if (parent && (parent == this || parent->isChildOf(*this)))
    throw std::logic_error("node " + name_ + " cannot become a child of its own subtree");
  if (!scene_) throw std::logic_error("template node " + name_ + " cannot be re-parented");
  if (parent && parent->scene_ != scene_) throw std::logic_error("node " + name_ + " and its new parent are in different scenes");
  // Read before the move, because afterwards the parent chain is a different one.
  Vec3 wp = transform_.position();
  Quat wr = transform_.rotation();
  Vec3 ws = transform_.lossyScale();

  // Owns the node while it is in neither list.
  std::unique_ptr<SceneNode> self;
  if (parent_) {
    self = parent_->detach(this);
  } else {
    auto& roots = scene_->roots_;
    for (auto it = roots.begin(); it != roots.end(); ++it)
      if (it->get() == this) {
        self = std::move(*it);
        roots.erase(it);
        break;
      }
  }
  parent_ = parent;
  if (parent) parent->children_.push_back(std::move(self));
  else scene_->roots_.push_back(std::move(self));
  scene_->treeChanged();

  if (keepWorld) {
    Vec3 ps = parent ? parent->transform_.lossyScale() : Vec3(1.f);
    // World scale 6 under a parent scale of 2 gives local 3; a zero parent axis takes the world
    // scale unchanged. This direct write raises no version, but the two setters below do.
    transform_.localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                              ps.z != 0 ? ws.z / ps.z : ws.z};
    transform_.setPosition(wp);
    transform_.setRotation(wr);
  } else {
    // The local values are unchanged, but the new parent moves the node in the world.
    transform_.bump();
  }
  refreshActive(parent ? parent->activeInHierarchy_ : true);
}

void SceneNode::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  if (!scene_) return;
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneNode::refreshActive(bool parentActive) {
  // Flags first, for the whole subtree, so every onEnable/onDisable sees the
  // final state; then the calls, parents before children.
  std::vector<SceneNode*> changed;
  updateActiveFlags(parentActive, changed);
  // Until the scene has begun, flags are updated but no calls are made.
  if (!scene_ || !scene_->begun_) return;
  for (SceneNode* n : changed) {
    // A call may change flags again and run this function nested. If activating A switches B off
    // before B was told, B's two flags match again and it is skipped here.
    if (n->activeInHierarchy_ != n->notifiedActive_) {
      n->notifiedActive_ = n->activeInHierarchy_;
      if (n->activeInHierarchy_) scene_->nodeActivated(*n);
      else scene_->nodeDeactivated(*n);
    }
  }
}

void SceneNode::updateActiveFlags(bool parentActive, std::vector<SceneNode*>& changed) {
  // A node is active only in a scene, under an active parent and with its own switch on.
  bool now = scene_ && parentActive && activeSelf_;
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    if (scene_) ++scene_->activeChanges_;
    changed.push_back(this);
  }
  for (auto& c : children_) c->updateActiveFlags(now, changed);
}

void SceneNode::attach(std::unique_ptr<Component> c) {
  // Set before the scene hears of the component, so that it can already reach its node.
  c->node_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  if (scene_) scene_->componentAttached(ref);
}

}  // namespace truck
