/*
 * Runs the calls stored in an event, then its code listeners, and converts the calls to and from
 * JSON. Reading binds each call to a node or component straight away, so a bad target, operation
 * or fixed argument fails at load, and invoke() only follows the links.
 */
#include "platform/scene/event.h"

#include "platform/scene/component.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene_node.h"

namespace truck {

void Event::invoke(const Json* value) const {
  for (size_t i = 0; i < calls.size(); ++i) {
    const EventCall& c = calls[i];
    // A fixed argument from the file takes precedence over the value the event was raised with.
    const Json* arg = c.arg ? &*c.arg : value;
    if (SceneNode* n = c.node.get()) {
      // A missing or non-boolean argument deactivates the node.
      if (c.call == "SetActive") n->setActive(arg && arg->is_boolean() ? arg->get<bool>() : false);
      continue;
    }
    Component* target = c.component.get();
    if (!target) continue;
    try {
      invokeOperation(*target, c.call, arg);
    } catch (const FieldError& e) {
      // A refused argument is logged and the remaining calls still run.
      if (target->node().scene()) target->runtime().log().line("event call " + c.call + ": " + e.what());
    }
  }
  // n is taken before the first listener runs, so one added meanwhile waits for the next invoke;
  // the second test covers a list that shrinks.
  for (size_t i = 0, n = listeners_.size(); i < n && i < listeners_.size(); ++i) listeners_[i](value);
}

void FieldCodec<Event>::read(Event& v, const Json& j, LinkResolver* r) {
  if (!j.is_array()) throw FieldError("expected a list of calls, found " + briefJson(j));
  // Filled aside and moved in at the end, so an error halfway leaves v as it was. Only calls is
  // replaced; v's listeners stay.
  Event out;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& item = j[i];
    std::string where = "call " + std::to_string(i) + ": ";
    if (!item.is_object() || !item.contains("target") || !item.contains("call") || !item["call"].is_string())
      throw FieldError(where + "expected {\"target\": LINK, \"call\": NAME}, found " + briefJson(item));
    for (auto& [k, _] : item.items())
      if (k != "target" && k != "call" && k != "arg") throw FieldError(where + "unknown key " + k);
    if (!item["target"].is_string()) throw FieldError(where + "expected a link as target, found " + briefJson(item["target"]));
    EventCall call;
    call.call = item["call"].get<std::string>();
    if (item.contains("arg")) call.arg = item["arg"];
    std::string typeName;
    SceneNode* node = resolveLinkedNode(item["target"].get<std::string>(), r, &typeName);
    try {
      // SetActive acts on the node itself only when the link has no "#Type"; with one it is looked
      // up like any other operation.
      if (typeName.empty() && call.call == "SetActive") {
        if (call.arg && !call.arg->is_boolean()) throw FieldError("SetActive takes a boolean, found " + briefJson(*call.arg));
        call.node.reset(node);
      } else {
        Component* target = nullptr;
        for (auto& c : node->components()) {
          if (!typeName.empty() && c->typeName() != typeName) continue;
          // Without a "#Type", the first component that has the operation is bound.
          if (hasOperation(*c, call.call)) {
            target = c.get();
            break;
          }
        }
        if (!target)
          throw FieldError("node " + node->path() + (typeName.empty() ? "" : "#" + typeName) + " has no operation " + call.call);
        if (call.arg) checkOperationArg(*target, call.call, &*call.arg);
        call.component.reset(target);
      }
    } catch (const FieldError& e) {
      throw FieldError(where + e.what());
    }
    out.calls.push_back(std::move(call));
  }
  v.calls = std::move(out.calls);
}

Json FieldCodec<Event>::write(const Event& v) {
  Json a = Json::array();
  for (auto& c : v.calls) {
    Json o;
    if (c.node) o["target"] = linkText(c.node.get());
    else if (c.component) o["target"] = linkText(c.component.get());
    else o["target"] = nullptr;
    o["call"] = c.call;
    if (c.arg) o["arg"] = *c.arg;
    a.push_back(std::move(o));
  }
  return a;
}

// Copies the calls, then re-points each link in place: targets inside the copied subtree become
// their copies, those outside stay shared. Listeners are not carried over.
void FieldCodec<Event>::copy(Event& d, const Event& s, const CopyMap& m) {
  d.calls = s.calls;
  for (auto& c : d.calls) {
    FieldCodec<Link<SceneNode>>::copy(c.node, c.node, m);
    FieldCodec<Link<Component>>::copy(c.component, c.component, m);
  }
}

}  // namespace truck
