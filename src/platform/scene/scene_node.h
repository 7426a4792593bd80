// A node of a scene: name, tag, active flag, place in the tree, transform
// and an ordered list of owned components.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace truck {

class Scene;
class Runtime;

// A node's placement: local values stored, world values derived through
// the parents. Writing either moves the node (and any body on it).
class Transform {
 public:
  explicit Transform(SceneNode& owner) : owner_(owner) {}

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  void setLocalEulerAngles(Vec3 e) { setLocalRotation(quatFromEuler(e)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
  // eulerAngles().y, the heading, alone.
  float eulerY() const { return yawFromQuat(rotation()); }
  // The product of the scales up the tree (ignores shear).
  Vec3 lossyScale() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setEulerAngles(Vec3 e) { setRotation(quatFromEuler(e)); }
  void setPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }

  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }
  Mat4 localToWorld() const;
  // Turns the forward axis towards a point, world up as up.
  void lookAt(Vec3 target, Vec3 up = kUp);
  void rotate(Vec3 eulerDegrees, bool worldSpace = false);
  // The same by a turn already worked out (quatFromEuler of the degrees).
  void rotate(Quat turn, bool worldSpace = false);
  void translate(Vec3 delta, bool worldSpace = false);

  // Bumped on every write to this node's placement, so physics can tell
  // that a body was moved by hand.
  uint64_t version() const { return version_; }

 private:
  friend class Scene;
  friend class SceneNode;
  void bump();
  // position(), rotation() and lossyScale() in one walk up the tree, the
  // same sums in the same order as each alone.
  void worldPose(Vec3& p, Quat& q, Vec3& s) const;
  // A world point in the frame of a node placed at p, q, s in the world.
  static Vec3 toLocal(Vec3 world, Vec3 p, Quat q, Vec3 s);
  SceneNode& owner_;
  Vec3 localPosition_{0.f};
  Quat localRotation_ = identityQuat();
  Vec3 localScale_{1.f};
  uint64_t version_ = 0;
};

class SceneNode : public Object {
 public:
  explicit SceneNode(std::string name = "Node");
  ~SceneNode() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }

  bool activeSelf() const { return activeSelf_; }
  // Active and every parent active; a template's nodes never are.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool on);

  SceneNode* parent() const { return parent_; }
  // Bumped on every write to the placement of this node or of any node
  // below it, so a subtree that holds still can be told at its top.
  uint64_t subtreeVersion() const { return subtreeVersion_; }
  const std::vector<std::unique_ptr<SceneNode>>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  SceneNode* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  // The first direct child of that name, or null.
  SceneNode* findChild(std::string_view name) const;
  int siblingIndex() const;
  // Moves this node under another parent (null: top level), keeping its
  // world placement unless told otherwise; it becomes the last child.
  void setParent(SceneNode* parent, bool keepWorld = true);
  bool isChildOf(const SceneNode& other) const;
  // "/Root/Child/Leaf" from the scene's top.
  std::string path() const;
  // Takes a built subtree (not in any scene) as the last child: in a scene
  // it joins the scene as Scene::adopt does; under a template it becomes
  // part of the template. Loaders build templates with this.
  SceneNode& addChild(std::unique_ptr<SceneNode> child);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene* scene() const { return scene_; }
  bool isTemplate() const { return scene_ == nullptr; }
  Runtime& runtime() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Adds a component; in a running scene it gets awake() and onEnable() at
  // once if the node is active.
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  void attach(std::unique_ptr<Component> c);

  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This node first, then its parents.
  template <class T>
  T* getInParent() const {
    for (const SceneNode* n = this; n; n = n->parent_)
      if (T* t = n->get<T>()) return t;
    return nullptr;
  }
  // This node first, then its descendants depth first; inactive ones only
  // when asked for.
  template <class T>
  T* getInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate()) return nullptr;
    if (T* t = get<T>()) return t;
    for (auto& ch : children_)
      if (T* t = ch->getInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void getAllInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate()) return;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->getAllInChildren(out, includeInactive);
  }
  template <class T>
  std::vector<T*> getAllInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    getAllInChildren(out, includeInactive);
    return out;
  }

 private:
  friend class Scene;
  friend class Component;
  friend class Transform;
  void setSceneRecursive(Scene* s);
  void refreshActive(bool parentActive);
  void updateActiveFlags(bool parentActive, std::vector<SceneNode*>& changed);
  std::unique_ptr<SceneNode> detach(SceneNode* child);

  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool notifiedActive_ = false;  // the state components were last told of
  SceneNode* parent_ = nullptr;
  uint64_t subtreeVersion_ = 0;
  Scene* scene_ = nullptr;
  Transform transform_;
  std::vector<std::unique_ptr<SceneNode>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace truck
