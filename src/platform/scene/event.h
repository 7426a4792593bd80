// A button's or switch's event: calls set in the scene file, then listeners
// added in code, in that order.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/describe.h"

namespace truck {

struct EventCall {
  Link<SceneNode> node;       // a node target: "SetActive"
  Link<Component> component;  // or a component target: a described operation
  std::string call;
  std::optional<Json> arg;    // absent: the event's own value is passed on
};

class Event {
 public:
  using Listener = std::function<void(const Json* value)>;

  std::vector<EventCall> calls;

  // Runs every call, passing value to one-argument operations whose call has
  // no arg of its own. A call whose target is gone is skipped.
  void invoke(const Json* value = nullptr) const;
  void invoke(const Json& value) const { invoke(&value); }
  void addListener(Listener l) { listeners_.push_back(std::move(l)); }
  void removeAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

 private:
  std::vector<Listener> listeners_;
};

template <>
struct FieldCodec<Event> {
  static std::string kind() { return "event"; }
  static void read(Event& v, const Json& j, LinkResolver* r);
  static Json write(const Event& v);
  // Listeners added in code stay with the original.
  static void copy(Event& d, const Event& s, const CopyMap& m);
};

}  // namespace truck
