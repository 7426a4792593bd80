// A weak reference to a node or component that reads as empty once its
// target is destroyed. Copying a link never extends the target's life.
#pragma once
#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/object.h"

namespace truck {

template <class T>
class Link {
 public:
  Link() = default;
  Link(std::nullptr_t) {}
  Link(T* target) { reset(target); }

  void reset(T* target = nullptr) {
    if (target) {
      cell_ = static_cast<const Object*>(target)->lifeCell();
      ptr_ = target;
    } else {
      cell_.reset();
      ptr_ = nullptr;
    }
  }
  Link& operator=(T* target) {
    reset(target);
    return *this;
  }

  T* get() const { return cell_ && *cell_ ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Link& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }

 private:
  std::shared_ptr<Object*> cell_;
  T* ptr_ = nullptr;
};

}  // namespace truck
