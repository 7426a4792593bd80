// The scripts' trigger calls: enters, exits and stays to the scripts on
// both sides of each overlap.
#include "platform/physics/physics_world_impl.h"

#include "platform/physics/collider.h"
#include "platform/scene/game_script.h"

namespace truck {

using namespace physics_detail;

// The scene's scripts by node. Only the list of scripts is fingerprinted:
// a script's node never changes, and a new script that took a gone one's
// place in memory is caught when it is called (tell checks its node).
void PhysicsWorld::Impl::refreshListeners() {
  uint64_t h = 1469598103934665603ull;
  const auto& scripts = scene.scripts();
  for (GameScript* s : scripts) h = (h ^ reinterpret_cast<uintptr_t>(s)) * 1099511628211ull;
  h ^= scripts.size();
  if (h == rosterHash) return;
  rosterHash = h;
  ++listenerEpoch;
  listenerScratch.clear();
  for (GameScript* s : scripts)
    if (s) listenerScratch.emplace_back(&s->node(), s);
  std::stable_sort(listenerScratch.begin(), listenerScratch.end(),
                   [](auto& a, auto& b) { return std::less<const SceneNode*>()(a.first, b.first); });
  listenerNodes.clear();
  listenerScripts.clear();
  for (auto& [n, s] : listenerScratch) {
    listenerNodes.push_back(n);
    listenerScripts.push_back(s);
  }
}

void PhysicsWorld::Impl::rangeOf(const SceneNode* n, uint32_t& from, uint32_t& count) const {
  auto lo = std::lower_bound(listenerNodes.begin(), listenerNodes.end(), n, std::less<const SceneNode*>());
  auto hi = std::upper_bound(lo, listenerNodes.end(), n, std::less<const SceneNode*>());
  from = static_cast<uint32_t>(lo - listenerNodes.begin());
  count = static_cast<uint32_t>(hi - lo);
}

void PhysicsWorld::Impl::ensureListeners(ColliderState& c) {
  if (c.listenerEpoch == listenerEpoch) return;
  c.listenerEpoch = listenerEpoch;
  const SceneNode* n = &c.collider->node();
  rangeOf(n, c.selfFrom, c.selfCount);
  const SceneNode* bn = c.owner ? &c.owner->body->node() : nullptr;
  if (bn && bn != n) rangeOf(bn, c.bodyFrom, c.bodyCount);
  else c.bodyCount = 0;
  // Stays go only to scripts that handle them: an overlap with none costs
  // the dispatch one check a step.
  auto stays = [&](uint32_t from, uint32_t count) {
    uint32_t n = 0;
    for (uint32_t i = from; i < from + count; ++i) n += listenerScripts[i]->handles(GameScript::kTriggerStay);
    return n;
  };
  c.stayCount = stays(c.selfFrom, c.selfCount) + stays(c.bodyFrom, c.bodyCount);
}

void PhysicsWorld::Impl::tell(Call call, ColliderState& self, ColliderState& other) {
  ensureListeners(self);
  if (self.selfCount == 0 && self.bodyCount == 0) return;
  auto run = [&](uint32_t from, uint32_t count) {
    for (uint32_t i = from; i < from + count; ++i) {
      if (!live(self) || !live(other)) return;
      GameScript* s = listenerScripts[i];
      if (&s->node() != listenerNodes[i]) {
        rosterHash = 0;  // built from a script since gone: rebuild next time
        continue;
      }
      if (!s->isActiveAndEnabled() || s->destroyPending()) continue;
      Collider& o = *other.collider;
      switch (call) {
        case Call::Enter: s->onTriggerEnter(o); break;
        case Call::Stay:
          if (!s->handles(GameScript::kTriggerStay)) break;
          s->onTriggerStay(o);
          if (!s->handles(GameScript::kTriggerStay)) ++listenerEpoch;  // it does not: count again
          break;
        case Call::Exit: s->onTriggerExit(o); break;
      }
    }
  };
  // The table may be rebuilt by nothing during a dispatch: ranges hold.
  uint32_t bf = self.bodyFrom, bc = self.bodyCount;
  run(self.selfFrom, self.selfCount);
  run(bf, bc);
}

void PhysicsWorld::Impl::dispatch() {
  if (enters.empty() && exits.empty() && contacts.empty()) return;
  refreshListeners();
  if (listenerScripts.empty()) {
    enters.clear();
    exits.clear();
    return;
  }
  for (size_t i = 0; i < exits.size(); ++i) {
    Exit e = exits[i];
    if (live(*e.trigger) && live(*e.other)) {
      tell(Call::Exit, *e.trigger, *e.other);
      tell(Call::Exit, *e.other, *e.trigger);
    }
  }
  for (size_t i = 0; i < enters.size(); ++i) {
    Contact* k = enters[i];
    if (k->dead) continue;
    tell(Call::Enter, *k->trigger, *k->other);
    if (!k->dead) tell(Call::Enter, *k->other, *k->trigger);
  }
  // Overlaps no script stays for cost one check a step, and nothing at all
  // once a pass found none heard, until an overlap begins or the scripts
  // change.
  if (!(staysUnheard && unheardEpoch == listenerEpoch)) {
    bool heard = false;
    size_t n = contacts.size();
    for (size_t i = 0; i < n; ++i) {
      Contact* k = contacts[i];
      if (k->dead) continue;
      if (k->listenerEpoch != listenerEpoch) {
        ensureListeners(*k->trigger);
        ensureListeners(*k->other);
        k->triggerHears = k->trigger->stayCount > 0;
        k->otherHears = k->other->stayCount > 0;
        k->listenerEpoch = listenerEpoch;
      }
      if (!k->triggerHears && !k->otherHears) continue;
      heard = true;
      if (k->triggerHears) tell(Call::Stay, *k->trigger, *k->other);
      if (!k->dead && k->otherHears) tell(Call::Stay, *k->other, *k->trigger);
    }
    staysUnheard = !heard;
    unheardEpoch = listenerEpoch;
  }
  enters.clear();
  exits.clear();
}

}  // namespace truck
