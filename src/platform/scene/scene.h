// A scene: the tree of nodes the game sees at one time, its scripts in
// scene order, deferred destruction, copies of templates, and the systems
// (physics) that step with it.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/game_script.h"
#include "platform/scene/scene_node.h"

namespace truck {

class Runtime;

// Something that steps with the scene's fixed steps (the physics world).
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void fixedStep(float dt) = 0;
};

// The node a path names under a list of top-level nodes: the first node of
// that name at each step, "Name[2]" for the third of that name; nodes
// awaiting destruction are passed over when asked.
SceneNode* findNodeByPath(const std::vector<std::unique_ptr<SceneNode>>& top, std::string_view path,
                          bool skipDestroyed = false);

struct SceneSettings {
  float fixedStep = 0.02f;
  Vec2 screen{1280.f, 720.f};
};

class Scene {
 public:
  Scene(Runtime& runtime, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Runtime& runtime() const { return runtime_; }
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  void setBuildIndex(int i) { buildIndex_ = i; }
  SceneSettings& settings() { return settings_; }
  const SceneSettings& settings() const { return settings_; }

  // A new node as the last child of parent (or the last top-level node).
  SceneNode& createNode(std::string name, SceneNode* parent = nullptr);
  // Takes a built subtree (from a loader or another scene) into the tree.
  SceneNode& adopt(std::unique_ptr<SceneNode> node, SceneNode* parent = nullptr);
  const std::vector<std::unique_ptr<SceneNode>>& roots() const { return roots_; }

  // Starts the lifecycle of everything built so far: awake() and
  // onEnable() in scene order; start()s run before the first update.
  void begin();
  bool begun() const { return begun_; }

  // "/Root/Child/Leaf", with "Name[2]" for the third child of that name.
  SceneNode* findNode(std::string_view path) const;
  // The first active component of a kind, in scene order.
  template <class T>
  T* find() const {
    for (auto& r : roots_)
      if (T* t = r->getInChildren<T>(false)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findAll(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& r : roots_) r->getAllInChildren(out, includeInactive);
    return out;
  }
  // Changes whenever a node or component joins, leaves or moves in the
  // tree (not when one is switched on or off), so a list gathered from the
  // tree can tell it is stale. No two scenes ever share a value.
  uint64_t treeVersion() const { return treeVersion_; }
  // Counts every placement written to a node of the scene, so a system can
  // tell that nothing was placed between two moments.
  uint64_t placementWrites() const { return placementWrites_; }
  // Counts the nodes of the scene turned active or inactive in the
  // hierarchy, so a reader can tell that none has since it last looked.
  uint64_t activeChanges() const { return activeChanges_; }
  // Active nodes with this tag, in scene order.
  std::vector<SceneNode*> findWithTag(std::string_view tag) const;

  // Takes effect at the end of the frame.
  void destroy(SceneNode& node);
  void destroy(Component& c);
  // A copy of a template or scene subtree, last child of parent; links that
  // lead inside the copied subtree lead to the copies.
  SceneNode& instantiate(const SceneNode& original, SceneNode* parent = nullptr);
  SceneNode& instantiate(const SceneNode& original, Vec3 position, Quat rotation, SceneNode* parent = nullptr);
  // The same copy, not yet in any scene (for loaders that place it later).
  std::unique_ptr<SceneNode> copyTree(const SceneNode& original);

  // Keeps a top-level node (a child is made top-level first) across loads.
  void keepAcrossLoads(SceneNode& node);
  bool survivesLoads(const SceneNode& node) const;

  template <class T>
  T* findSystem() const {
    auto it = systems_.find(std::type_index(typeid(T)));
    return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  // The scene's one system of this kind, made on first use.
  template <class T>
  T& system() {
    if (T* t = findSystem<T>()) return *t;
    auto p = std::make_unique<T>(*this);
    T& ref = *p;
    systemOrder_.push_back(p.get());
    systems_[std::type_index(typeid(T))] = std::move(p);
    return ref;
  }

  // Frame phases, called by the runtime in this order.
  void runStarts();
  void runFixedUpdate();
  void stepSystems(float dt);
  void runUpdate();
  void runRoutines();
  void runLateUpdate();
  // A routine started on s: its wake may be earlier than the scene knows.
  void routinesChanged(GameScript& s);
  void processDestroyed();

  // Ends the scene: onDisable/onDestroy for all but the survivors, which
  // are handed back to move into the next scene.
  std::vector<std::unique_ptr<SceneNode>> teardown();
  // Scripts in scene order (null where one was removed this frame).
  const std::vector<GameScript*>& scripts() const { return scripts_; }

 private:
  friend class SceneNode;
  friend class Transform;
  friend class Component;
  friend class GameScript;
  void treeChanged();
  void nodeActivated(SceneNode& n);
  void nodeDeactivated(SceneNode& n);
  void componentAttached(Component& c);
  void awakeComponent(Component& c);
  void registerScript(GameScript& s);
  void unregisterScript(GameScript& s);
  void beginSubtree(SceneNode& n);
  void destroyNow(SceneNode& n);
  void destroyComponentNow(Component& c);
  void endLifecycle(SceneNode& n);
  enum Phase { kUpdatePhase, kLatePhase, kFixedPhase, kPhases };
  // Calls every started, live script of the phase's list in scene order;
  // one found not to handle the call leaves the list.
  template <void (GameScript::*Call)()>
  void runPhase(Phase phase, uint8_t call);
  static std::unique_ptr<SceneNode> cloneTree(const SceneNode& src, CopyMap& map);

  Runtime& runtime_;
  std::string name_;
  int buildIndex_ = -1;
  SceneSettings settings_;
  bool begun_ = false;
  bool tornDown_ = false;
  std::vector<std::unique_ptr<SceneNode>> roots_;
  uint64_t treeVersion_;
  uint64_t placementWrites_ = 0;
  uint64_t activeChanges_ = 0;
  std::vector<GameScript*> scripts_;
  std::vector<GameScript::Wake> wakes_;  // beside scripts_: when each one's routines may be due
  // No wake is earlier, in time or in frame: while it has not come, the
  // routine pass has nothing to do. Lowered to due at once whenever a wake is.
  GameScript::Wake earliest_;
  bool wakeLowered_ = false;  // during a routine pass: a wake was lowered
  std::vector<GameScript*> pendingStarts_;
  bool scriptsDirty_ = false;
  // The scripts each per-frame call goes to, side by side in memory: those
  // not yet found to leave it alone (null where one left this frame).
  std::vector<GameScript*> phases_[kPhases];
  bool phasesDirty_ = false;
  std::vector<Link<SceneNode>> destroyNodes_;
  std::vector<Link<Component>> destroyComponents_;
  std::vector<Link<SceneNode>> survivors_;
  std::unordered_map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
  std::vector<SceneSystem*> systemOrder_;
};

// Every component of a kind in a scene or under a node, inactive ones too,
// in scene order: gathered again only after the tree has changed, so a
// per-frame search walks a list rather than the tree. Filter on
// activeInHierarchy() where only active ones count.
template <class T>
class SceneList {
 public:
  const std::vector<T*>& of(const Scene& s) {
    if (from_ != &s || version_ != s.treeVersion()) {
      items_.clear();
      for (auto& r : s.roots()) r->getAllInChildren(items_, true);
      from_ = &s;
      version_ = s.treeVersion();
    }
    return items_;
  }
  const std::vector<T*>& of(const SceneNode& n) {
    // A template's tree has no version to go by.
    if (from_ != &n || !n.scene() || version_ != n.scene()->treeVersion()) {
      items_.clear();
      n.getAllInChildren(items_, true);
      from_ = &n;
      version_ = n.scene() ? n.scene()->treeVersion() : 0;
    }
    return items_;
  }

 private:
  std::vector<T*> items_;
  const void* from_ = nullptr;
  uint64_t version_ = 0;
};

}  // namespace truck
