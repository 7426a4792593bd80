// Base of everything on a node: colliders, labels, cameras, scripts. Holds
// the enabled switch and the lifecycle calls every component can receive.
#pragma once
#include <string>

#include "platform/scene/describe.h"
#include "platform/core/object.h"

namespace truck {

class SceneNode;
class Scene;
class Runtime;
class Transform;

class Component : public Object, public Describable {
 public:
  SceneNode& node() const { return *node_; }
  Transform& transform() const;
  Scene& scene() const;
  Runtime& runtime() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Enabled, on a node active in the scene, and not a template's.
  bool isActiveAndEnabled() const;
  // The name this type is registered under ("" when unregistered).
  const std::string& typeName() const;

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // After a copy's fields were copied from its original: state beyond the
  // described fields (physics handles, material instances) is set up here.
  virtual void onCopied(const Component&) {}
  // The node moved to another scene with a surviving node.
  virtual void onSceneChanged(Scene& /*from*/) {}
  // A described field was written at run time (by a scenario or tool).
  virtual void onFieldsChanged() {}

 protected:
  // Set true by the scene file or the game; applied by syncEnabled().
  bool enabled_ = true;

 private:
  friend class SceneNode;
  friend class Scene;
  // Brings onEnable/onDisable in line with enabled_ and the node's state.
  void syncLifecycle();
  SceneNode* node_ = nullptr;
  bool awoken_ = false;
  bool live_ = false;  // between an onEnable and its onDisable
  bool destroyed_ = false;
};

}  // namespace truck
