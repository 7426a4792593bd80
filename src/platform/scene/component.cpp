/*
 * Reaches the scene and runtime through the owning node, and calls the enable hooks only when the
 * wanted state differs from live_.
 */
#include "platform/scene/component.h"

#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_node.h"

namespace truck {

Transform& Component::transform() const { return node_->transform(); }

Scene& Component::scene() const {
  if (!node_ || !node_->scene()) throw std::logic_error("component is not in a scene");
  return *node_->scene();
}

Runtime& Component::runtime() const { return scene().runtime(); }

void Component::setEnabled(bool on) {
  enabled_ = on;
  syncLifecycle();
}

bool Component::isActiveAndEnabled() const { return enabled_ && live_; }

const std::string& Component::typeName() const {
  static const std::string none;
  if (registeredType()) return *registeredType();
  if (!node_ || !node_->scene()) return none;
  return node_->scene()->runtime().types().nameOf(*this);
}

void Component::syncLifecycle() {
  // Until the scene has begun no hook runs; enabled_ keeps the wish for a later call.
  if (!node_ || !node_->scene() || !node_->scene()->begun()) return;
  bool want = enabled_ && awoken_ && !destroyed_ && node_->activeInHierarchy();
  if (want == live_) return;
  // Set before the hook, so an onEnable() that calls setEnabled(false) re-enters, sees live_ true
  // and gets its onDisable().
  live_ = want;
  if (want) onEnable();
  else onDisable();
}

}  // namespace truck
