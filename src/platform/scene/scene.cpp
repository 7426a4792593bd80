/*
 * Owns a tree of nodes and takes their components from awake to destruction. Nodes enter through
 * adopt(), which wakes them at once in a begun scene and otherwise leaves that to begin(). Awoken
 * scripts join scripts_, its parallel list wakes_ and the phase lists that the per-frame passes
 * walk by index. Leaving scripts therefore only blank their entries, and processDestroyed() closes
 * the gaps once the passes are over. Destruction is queued during the frame and carried out there
 * too, while teardown() ends the whole scene and hands its surviving roots to the caller.
 */
#include "platform/scene/scene.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <stdexcept>

#include "platform/scene/runtime.h"

namespace truck {

namespace {
// Shared by every scene, so a scene made where an old one stood never
// passes for it.
std::atomic<uint64_t> gTreeVersions{0};
}  // namespace

Scene::Scene(Runtime& runtime, std::string name)
    : runtime_(runtime), name_(std::move(name)), treeVersion_(++gTreeVersions) {}

// Draws from the shared counter instead of adding one to its own value, so two scenes cannot reach
// the same version. Caches such as KnownPosition compare this number to learn that nodes or
// components came or went.
void Scene::treeChanged() { treeVersion_ = ++gTreeVersions; }

Scene::~Scene() {
  if (!tornDown_) {
    // With no survivors listed, teardown() ends the lifecycle of all the roots. Otherwise the kept
    // nodes would come back in a discarded result and be freed without their onDestroy().
    survivors_.clear();
    teardown();
  }
  // Nodes before systems: components may still hold handles into them.
  roots_.clear();
  systemOrder_.clear();
  systems_.clear();
}

SceneNode& Scene::createNode(std::string name, SceneNode* parent) {
  return adopt(std::make_unique<SceneNode>(std::move(name)), parent);
}

SceneNode& Scene::adopt(std::unique_ptr<SceneNode> node, SceneNode* parent) {
  if (parent && parent->scene() != this) throw std::logic_error("parent " + parent->name() + " is not in scene " + name_);
  SceneNode& ref = *node;
  // Read before setSceneRecursive() overwrites it; null for a node that was in no scene, such as a
  // fresh copy.
  Scene* from = ref.scene();
  ref.setSceneRecursive(this);
  ref.parent_ = parent;
  if (parent) parent->children_.push_back(std::move(node));
  else roots_.push_back(std::move(node));
  treeChanged();

  // Components that already lived (a survivor from the last scene) keep
  // their state and join this scene's lists.
  auto rejoin = [&](auto& self, SceneNode& n) -> void {
    for (auto& c : n.components_) {
      if (c->awoken_)
        if (auto* s = dynamic_cast<GameScript*>(c.get())) {
          registerScript(*s);
          // unregisterScript() took the script off the old scene's pending list, so one that was
          // carried over before its start() has to be queued again here.
          if (!s->started_) pendingStarts_.push_back(s);
        }
      if (from && from != this) c->onSceneChanged(*from);
    }
    for (auto& ch : n.children_) self(self, *ch);
  };
  rejoin(rejoin, ref);
  // In a begun scene the subtree wakes now, before adopt() returns. Before that, just the active
  // flags are set, and begin() does the waking later.
  if (begun_) beginSubtree(ref);
  else {
    std::vector<SceneNode*> changed;
    ref.updateActiveFlags(parent ? parent->activeInHierarchy_ : true, changed);
  }
  return ref;
}

void Scene::begin() {
  if (begun_) return;
  // Set before the loop so that roots created inside an awake() are begun by adopt() itself. The
  // loop, which goes by index because roots_ may grow, reaches them again but finds their
  // components already awoken and does not wake them twice.
  begun_ = true;
  for (size_t i = 0; i < roots_.size(); ++i) beginSubtree(*roots_[i]);
}

void Scene::beginSubtree(SceneNode& root) {
  std::vector<SceneNode*> changed;
  // Flags are settled for the whole subtree before the first awake(), so an awake() that looks at
  // a child or sibling sees its final active state.
  root.updateActiveFlags(root.parent_ ? root.parent_->activeInHierarchy_ : true, changed);
  auto walk = [&](auto& self, SceneNode& n) -> void {
    n.notifiedActive_ = n.activeInHierarchy_;
    if (n.activeInHierarchy_)
      for (size_t i = 0; i < n.components_.size(); ++i) {
        Component& c = *n.components_[i];
        if (!c.awoken_) awakeComponent(c);
        else c.syncLifecycle();
      }
    for (size_t i = 0; i < n.children_.size(); ++i) self(self, *n.children_[i]);
  };
  walk(walk, root);
}

void Scene::componentAttached(Component& c) {
  treeChanged();
  if (begun_ && c.node_->activeInHierarchy_) awakeComponent(c);
}

void Scene::awakeComponent(Component& c) {
  if (c.awoken_ || c.destroyed_) return;
  // Marked before awake() runs, so code in awake() that leads back here cannot wake the component
  // twice. The script is also registered and queued for start() by then.
  c.awoken_ = true;
  if (auto* s = dynamic_cast<GameScript*>(&c)) {
    registerScript(*s);
    s->startPending_ = true;
    pendingStarts_.push_back(s);
  }
  c.awake();
  c.syncLifecycle();
}

void Scene::registerScript(GameScript& s) {
  s.scriptIndex_ = static_cast<int>(scripts_.size());
  scripts_.push_back(&s);
  // wakes_ runs parallel to scripts_: entry i of both belongs to the same script, so they grow,
  // shrink and compact together.
  wakes_.push_back({});
  earliest_ = {};
  wakeLowered_ = true;
  static constexpr uint8_t calls[kPhases] = {GameScript::kUpdate, GameScript::kLateUpdate, GameScript::kFixedUpdate};
  for (int p = 0; p < kPhases; ++p) {
    // A script already known to lack an override for this phase, for instance one carried over
    // from another scene, is left out of that list from the start.
    if (s.unhandled_ & calls[p]) continue;
    s.phaseIndex_[p] = static_cast<int>(phases_[p].size());
    phases_[p].push_back(&s);
  }
}

void Scene::unregisterScript(GameScript& s) {
  if (s.scriptIndex_ >= 0 && s.scriptIndex_ < static_cast<int>(scripts_.size()) && scripts_[s.scriptIndex_] == &s) {
    // Blanked, not erased: a pass may be walking the list by index right now, and erasing would
    // shift later scripts under it. The identity check above and the -1 below make a second call
    // do nothing to these lists.
    scripts_[s.scriptIndex_] = nullptr;
    wakes_[s.scriptIndex_] = GameScript::Wake::never();
    scriptsDirty_ = true;
  }
  s.scriptIndex_ = -1;
  for (int p = 0; p < kPhases; ++p) {
    int& at = s.phaseIndex_[p];
    if (at >= 0 && at < static_cast<int>(phases_[p].size()) && phases_[p][at] == &s) {
      phases_[p][at] = nullptr;
      phasesDirty_ = true;
    }
    at = -1;
  }
  std::erase(pendingStarts_, &s);
}

void Scene::nodeActivated(SceneNode& n) {
  for (size_t i = 0; i < n.components_.size(); ++i) {
    Component& c = *n.components_[i];
    if (!c.awoken_) awakeComponent(c);
    else c.syncLifecycle();
  }
}

void Scene::nodeDeactivated(SceneNode& n) {
  for (size_t i = 0; i < n.components_.size(); ++i) {
    Component& c = *n.components_[i];
    c.syncLifecycle();
    // A node that leaves the active state ends its routines.
    if (auto* s = dynamic_cast<GameScript*>(&c)) s->stopAllRoutines();
  }
}

// Runs one phase over its list. Each script gets the call at least once; if that reached the base
// version, its bit in unhandled_ is set and the script's entry is blanked, so later frames skip
// the virtual call. Scripts that have not started or are not live are passed over but keep their
// place.
template <void (GameScript::*Call)()>
void Scene::runPhase(Phase phase, uint8_t call) {
  std::vector<GameScript*>& list = phases_[phase];
  // Scripts that join during the pass wait for the next one.
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    GameScript* s = list[i];
    if (!s || !s->started_ || !s->live_) continue;
    (s->*Call)();
    // Read again: the call may have ended the script's place in the list.
    if ((s->unhandled_ & call) && i < list.size() && list[i] == s) {
      list[i] = nullptr;
      s->phaseIndex_[phase] = -1;
      phasesDirty_ = true;
    }
  }
}

void Scene::runStarts() {
  // start() may enable or create scripts that start in the same pass.
  for (size_t i = 0; i < pendingStarts_.size();) {
    GameScript* s = pendingStarts_[i];
    if (s->live_) {
      // Taken off the list before start() runs, as start() may append to it. With A and C live and
      // B not, A is erased at index 0, B is stepped over and C is erased at index 1; B stays
      // queued for a later pass.
      pendingStarts_.erase(pendingStarts_.begin() + static_cast<long>(i));
      s->started_ = true;
      s->startPending_ = false;
      s->start();
    } else {
      ++i;
    }
  }
}

void Scene::runFixedUpdate() {
  runPhase<&GameScript::fixedUpdate>(kFixedPhase, GameScript::kFixedUpdate);
}

void Scene::stepSystems(float dt) {
  for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->fixedStep(dt);
}

void Scene::runUpdate() {
  runPhase<&GameScript::update>(kUpdatePhase, GameScript::kUpdate);
}

void Scene::runLateUpdate() {
  runPhase<&GameScript::lateUpdate>(kLatePhase, GameScript::kLateUpdate);
}

void Scene::runRoutines() {
  const double now = runtime_.timeExact();
  const uint64_t frame = runtime_.frameCount();
  // While no script has a wait that could have ended, the whole pass costs this one comparison.
  if (earliest_.after(now, frame)) return;
  wakeLowered_ = false;
  GameScript::Wake lowest = GameScript::Wake::never();
  size_t n = scripts_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!wakes_[i].after(now, frame)) {
      GameScript* s = scripts_[i];
      if (s && s->slots_.empty()) {
        // Nothing to wake until a routine starts, which says so.
        wakes_[i] = GameScript::Wake::never();
      } else if (s && s->node_->activeInHierarchy_) {
        s->runRoutines(now, frame);
        // A routine may have got its own script unregistered. The entry then holds never() and
        // must not be overwritten with a wake for a script that has left.
        if (scripts_[i] == s) wakes_[i] = s->nextWake();
      }
    }
    // Time and frame are minimised separately because they may come from different scripts: waits
    // until 8 s and 5 s, and another for frame 120, give 5 s and frame 120.
    lowest.until = std::min(lowest.until, wakes_[i].until);
    lowest.frame = std::min(lowest.frame, wakes_[i].frame);
  }
  // A wake lowered during the pass may lie before one already looked at.
  earliest_ = wakeLowered_ ? GameScript::Wake{} : lowest;
}

// Makes the next pass look at this script again. Since earliest_ and wakes_ are cached, a routine
// whose start went unreported here could sleep past its time.
void Scene::routinesChanged(GameScript& s) {
  int i = s.scriptIndex_;
  if (i >= 0 && i < static_cast<int>(scripts_.size()) && scripts_[i] == &s) {
    wakes_[i] = {};
    earliest_ = {};
    wakeLowered_ = true;
  }
}

// ---- finding ----

SceneNode* findNodeByPath(const std::vector<std::unique_ptr<SceneNode>>& top, std::string_view path,
                          bool skipDestroyed) {
  // Paths start at the top level, as in "/yard/box[1]". The index counts from 0 among siblings of
  // the same name, so box[1] is the second box and plain box the first. Each part searches the
  // children of the node found before it, and one failed part fails the whole path.
  if (path.empty() || path[0] != '/') return nullptr;
  const std::vector<std::unique_ptr<SceneNode>>* level = &top;
  SceneNode* found = nullptr;
  size_t pos = 1;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    long nth = 0;
    if (!part.empty() && part.back() == ']') {
      size_t open = part.rfind('[');
      if (open == std::string_view::npos) return nullptr;
      std::string_view digits = part.substr(open + 1, part.size() - open - 2);
      // Nine digits at most, so the number fits a long even where that has 32 bits.
      if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return nullptr;
      std::from_chars(digits.data(), digits.data() + digits.size(), nth);
      part = part.substr(0, open);
    }
    found = nullptr;
    for (auto& n : *level)
      if (!(skipDestroyed && n->destroyPending()) && n->name() == part && nth-- == 0) {
        found = n.get();
        break;
      }
    if (!found) return nullptr;
    level = &found->children();
    pos = end + 1;
  }
  return found;
}

SceneNode* Scene::findNode(std::string_view path) const { return findNodeByPath(roots_, path); }

std::vector<SceneNode*> Scene::findWithTag(std::string_view tag) const {
  std::vector<SceneNode*> out;
  auto walk = [&](auto& self, SceneNode& n) -> void {
    // An inactive node hides its whole subtree, so the walk does not go below it.
    if (!n.activeInHierarchy_) return;
    if (n.tag_ == tag) out.push_back(&n);
    for (auto& c : n.children_) self(self, *c);
  };
  for (auto& r : roots_) walk(walk, *r);
  return out;
}

// ---- destruction ----

void Scene::destroy(SceneNode& node) {
  if (node.scene_ != this || node.destroyPending_) return;
  auto mark = [](auto& self, SceneNode& n) -> void {
    n.destroyPending_ = true;
    for (auto& c : n.components_) c->destroyPending_ = true;
    for (auto& ch : n.children_) self(self, *ch);
  };
  mark(mark, node);
  // Only the top of the subtree is queued, since its descendants go with it. They are marked as
  // well, so a later destroy() on one of them returns early.
  destroyNodes_.emplace_back(&node);
}

void Scene::destroy(Component& c) {
  if (c.destroyPending_ || !c.node_ || c.node_->scene_ != this) return;
  c.destroyPending_ = true;
  destroyComponents_.emplace_back(&c);
}

void Scene::endLifecycle(SceneNode& root) {
  // Every onDisable of the subtree first, then every onDestroy.
  std::vector<Component*> all;
  auto collect = [&](auto& self, SceneNode& n) -> void {
    for (auto& c : n.components_) all.push_back(c.get());
    for (auto& ch : n.children_) self(self, *ch);
  };
  // Gathered up front so that both rounds below cover the same components in the same order,
  // parents before children.
  collect(collect, root);
  for (Component* c : all) {
    if (auto* s = dynamic_cast<GameScript*>(c)) s->stopAllRoutines();
    if (c->live_) {
      c->live_ = false;
      c->onDisable();
    }
  }
  for (Component* c : all) {
    if (c->destroyed_) continue;
    // Set before onDestroy() so that the call is made once, and awakeComponent() refuses the
    // component from here on. One that never awoke gets no onDestroy().
    c->destroyed_ = true;
    if (auto* s = dynamic_cast<GameScript*>(c)) unregisterScript(*s);
    if (c->awoken_) c->onDestroy();
  }
  treeChanged();
}

void Scene::destroyNow(SceneNode& n) {
  // Runs while the node is still attached, so onDestroy() can still reach its parent. The node is
  // freed when owned goes out of scope, after it has left the tree.
  endLifecycle(n);
  std::erase_if(survivors_, [&](const Link<SceneNode>& l) { return !l || l.get() == &n; });
  std::unique_ptr<SceneNode> owned;
  if (n.parent_) {
    owned = n.parent_->detach(&n);
  } else {
    for (auto it = roots_.begin(); it != roots_.end(); ++it)
      if (it->get() == &n) {
        owned = std::move(*it);
        roots_.erase(it);
        break;
      }
  }
  treeChanged();
}

void Scene::destroyComponentNow(Component& c) {
  if (auto* s = dynamic_cast<GameScript*>(&c)) s->stopAllRoutines();
  if (c.live_) {
    c.live_ = false;
    c.onDisable();
  }
  if (!c.destroyed_) {
    c.destroyed_ = true;
    if (auto* s = dynamic_cast<GameScript*>(&c)) unregisterScript(*s);
    if (c.awoken_) c.onDestroy();
  }
  auto& list = c.node_->components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == &c) {
      // Erasing frees the component, so c must not be used after this.
      list.erase(it);
      break;
    }
  treeChanged();
}

void Scene::processDestroyed() {
  // onDestroy may destroy more: go on until nothing is left.
  while (!destroyNodes_.empty() || !destroyComponents_.empty()) {
    // The queue is moved out first because onDestroy() may add to it while this batch is walked.
    // An entry whose target went with an earlier one gives null and is skipped.
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& l : comps)
      if (Component* c = l.get()) destroyComponentNow(*c);
    auto nodes = std::move(destroyNodes_);
    destroyNodes_.clear();
    for (auto& l : nodes)
      if (SceneNode* n = l.get()) destroyNow(*n);
  }
  // Closes the gaps left by unregisterScript(). From A, null, C, the script C moves to place 1
  // with its wake, and its scriptIndex_ becomes 1. Indices change here, so this must not run
  // inside a pass over the lists.
  if (scriptsDirty_) {
    size_t k = 0;
    for (size_t i = 0; i < scripts_.size(); ++i) {
      if (!scripts_[i]) continue;
      scripts_[k] = scripts_[i];
      wakes_[k] = wakes_[i];
      scripts_[k]->scriptIndex_ = static_cast<int>(k);
      ++k;
    }
    scripts_.resize(k);
    wakes_.resize(k);
    scriptsDirty_ = false;
  }
  if (phasesDirty_) {
    for (int p = 0; p < kPhases; ++p) {
      std::erase(phases_[p], nullptr);
      for (size_t i = 0; i < phases_[p].size(); ++i) phases_[p][i]->phaseIndex_[p] = static_cast<int>(i);
    }
    phasesDirty_ = false;
  }
}

// ---- copies ----

std::unique_ptr<SceneNode> Scene::cloneTree(const SceneNode& src, CopyMap& map) {
  auto n = std::make_unique<SceneNode>(src.name());
  n->tag_ = src.tag_;
  n->activeSelf_ = src.activeSelf_;
  n->transform_.localPosition_ = src.transform_.localPosition_;
  n->transform_.localRotation_ = src.transform_.localRotation_;
  n->transform_.localScale_ = src.transform_.localScale_;
  // Copies nodes only; the map from original to copy is what copyTree() uses to find where each
  // component belongs.
  map[&src] = n.get();
  for (auto& ch : src.children_) {
    auto c = cloneTree(*ch, map);
    c->parent_ = n.get();
    n->children_.push_back(std::move(c));
  }
  return n;
}

std::unique_ptr<SceneNode> Scene::copyTree(const SceneNode& original) {
  // The copy is built outside any scene, so nothing in it awakes until it is adopted with its
  // fields filled in. If a type is not registered, the throw frees the partial copy and the scene
  // is untouched.
  CopyMap map;
  auto root = cloneTree(original, map);
  // Components are made by type, and their fields copied once every copy
  // exists, so links inside the subtree can be re-pointed.
  std::vector<std::pair<Component*, const Component*>> pairs;
  auto make = [&](auto& self, const SceneNode& src) -> void {
    auto* dst = static_cast<SceneNode*>(map[&src]);
    for (auto& c : src.components_) {
      const std::string& type = runtime_.types().nameOf(*c);
      const TypeRegistry::Entry* e = type.empty() ? nullptr : runtime_.types().find(type);
      if (!e || !e->isComponent)
        throw std::logic_error("cannot copy node " + src.name() + ": a component type of it is not registered");
      std::unique_ptr<Component> comp(static_cast<Component*>(e->create().release()));
      map[c.get()] = comp.get();
      pairs.emplace_back(comp.get(), c.get());
      dst->attach(std::move(comp));
    }
    for (auto& ch : src.children_) self(self, *ch);
  };
  make(make, original);
  for (auto& [dst, src] : pairs) {
    copyFields(*dst, const_cast<Component&>(*src), map);
    dst->enabled_ = src->enabled_;
    // Fields are copied pair by pair, so during onCopied() the components later in the walk exist
    // but do not have their copied fields yet.
    dst->onCopied(*src);
  }
  return root;
}

SceneNode& Scene::instantiate(const SceneNode& original, SceneNode* parent) {
  return adopt(copyTree(original), parent);
}

SceneNode& Scene::instantiate(const SceneNode& original, Vec3 position, Quat rotation, SceneNode* parent) {
  // Placed before it joins the scene, so awake() already sees its place.
  auto root = copyTree(original);
  if (parent) {
    // The arguments are in world space and the node stores local values. Under an unrotated,
    // unscaled parent at x = 10, a position of x = 12 becomes local x = 2. The scale stays the
    // original's.
    position = parent->transform().inverseTransformPoint(position);
    rotation = glm::inverse(parent->transform().rotation()) * rotation;
  }
  root->transform_.localPosition_ = position;
  root->transform_.localRotation_ = glm::normalize(rotation);
  return adopt(std::move(root), parent);
}

void Scene::keepAcrossLoads(SceneNode& node) {
  if (node.scene_ != this) return;
  // teardown() takes survivors out of roots_ alone, so the node has to become a root first.
  if (node.parent_) node.setParent(nullptr, true);
  if (!survivesLoads(node)) survivors_.emplace_back(&node);
}

// True for the listed root itself, not for nodes below it, although they travel with it.
bool Scene::survivesLoads(const SceneNode& node) const {
  for (auto& l : survivors_)
    if (l.get() == &node) return true;
  return false;
}

std::vector<std::unique_ptr<SceneNode>> Scene::teardown() {
  std::vector<std::unique_ptr<SceneNode>> kept;
  // Tells the destructor that the lifecycle calls have been made and must not be repeated.
  tornDown_ = true;
  // Survivors leave first, without lifecycle calls.
  for (auto& l : survivors_) {
    SceneNode* n = l.get();
    // A survivor that was given a parent after it was listed is no longer a root, and ends with
    // the tree it now belongs to.
    if (!n || n->parent_) continue;
    for (auto it = roots_.begin(); it != roots_.end(); ++it)
      if (it->get() == n) {
        auto walk = [&](auto& self, SceneNode& x) -> void {
          for (auto& c : x.components_)
            if (auto* s = dynamic_cast<GameScript*>(c.get())) unregisterScript(*s);
          for (auto& ch : x.children_) self(self, *ch);
        };
        walk(walk, *n);
        kept.push_back(std::move(*it));
        roots_.erase(it);
        break;
      }
  }
  survivors_.clear();
  if (begun_)
    for (size_t i = 0; i < roots_.size(); ++i) endLifecycle(*roots_[i]);
  // Whatever was still queued either had its lifecycle ended above or leaves with a survivor, so
  // the old scene drops the requests.
  destroyNodes_.clear();
  destroyComponents_.clear();
  treeChanged();
  return kept;
}

}  // namespace truck
