// Base of everything a link can point at (nodes and components): carries the
// shared life cell that links read, so a destroyed object reads as empty.
#pragma once
#include <memory>

namespace truck {

class Object {
 public:
  Object() : life_(std::make_shared<Object*>(this)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { *life_ = nullptr; }

  // The cell links share; it reads null once the object is gone or destroyed.
  const std::shared_ptr<Object*>& lifeCell() const { return life_; }
  // True once destroy() was asked for; the object still exists until frame end.
  bool destroyPending() const { return destroyPending_; }

 protected:
  friend class Scene;
  friend class SceneNode;
  // Links go empty as soon as destruction is final.
  void markDead() { *life_ = nullptr; }
  bool destroyPending_ = false;

 private:
  std::shared_ptr<Object*> life_;
};

}  // namespace truck
