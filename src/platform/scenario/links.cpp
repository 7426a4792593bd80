// Links in a scenario: node paths, Node#Type components, class-wide values
// (Type.name) and the fields read through them.
#include "platform/scenario/runner.h"

namespace truck::scenario_runner {

namespace {

// Visits a type's description and keeps the first class-wide field named want. The match is cloned
// so that it can be handed on after the visit. want is only a view, so the string behind it must
// live through the visit.
struct StaticFinder : Describer {
  std::string_view want;
  std::unique_ptr<FieldAccess> found;
  void onStaticField(std::string_view n, FieldAccess& f) override {
    if (!found && n == want) found = f.clone();
  }
};

struct FieldNames : Describer {
  std::vector<std::string> names;
  void onField(std::string_view n, FieldAccess&) override { names.emplace_back(n); }
};

}  // namespace

SceneNode& Runner::node(const Json& link) {
  if (!link.is_string()) failWith("expected a link such as \"/Root/Child\", found " + show(link));
  std::string text = link.get<std::string>();
  // "/Root/A#Button" gives "/Root/A"; without a '#', find returns npos and substr keeps the whole
  // text.
  std::string path = text.substr(0, text.find('#'));
  SceneNode* n = resolver_->findLive(path);
  if (!n) failWith("no node at " + path + " in scene \"" + rt_->scene().name() + "\"");
  return *n;
}

// A "#Type" in the link decides alone, whatever wantField and wantOp say. Without it the first
// component that has the field or the operation is taken, so order on the node matters when two
// would fit.
Component& Runner::component(const Json& link, std::string_view wantField, std::string_view wantOp) {
  SceneNode& n = node(link);
  std::string text = link.get<std::string>();
  size_t hash = text.find('#');
  std::string type = hash == std::string::npos ? "" : text.substr(hash + 1);
  for (auto& c : n.components()) {
    if (c->destroyPending()) continue;
    if (!type.empty()) {
      if (c->typeName() == type) return *c;
      continue;
    }
    if (!wantField.empty() && (wantField == "enabled" || writeField(*c, wantField))) return *c;
    if (!wantOp.empty() && hasOperation(*c, wantOp)) return *c;
  }
  if (!type.empty()) failWith("node " + n.path() + " has no " + type);
  if (!wantField.empty()) failWith("no component of " + n.path() + " has a field " + std::string(wantField));
  failWith("no component of " + n.path() + " has an operation " + std::string(wantOp));
}

// holder owns the instance made to reach the field and access owns the field access returned, so
// the caller must keep both for as long as it uses the reference.
FieldAccess& Runner::staticField(const std::string& text, std::unique_ptr<Describable>& holder,
                                 std::unique_ptr<FieldAccess>& access) {
  // The first dot splits the text: "A.b.c" is type "A" and name "b.c".
  size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
    failWith("\"" + text + "\" is neither a link (/Root/Child) nor a class-wide value (Type.name)");
  std::string type = text.substr(0, dot), name = text.substr(dot + 1);
  const TypeRegistry::Entry* e = rt_->types().find(type);
  if (!e) failWith("unknown type " + type);
  holder = e->create();
  StaticFinder f;
  f.want = name;
  f.visit(*holder);
  if (!f.found) failWith(type + " has no class-wide value " + name);
  access = std::move(f.found);
  return *access;
}

// A described field called "enabled" is read before the component's own switch, the same
// precedence that setStep gives it when writing.
Json Runner::readComponentField(Component& c, const std::string& name) {
  if (auto v = writeField(c, name)) return *v;
  if (name == "enabled") return c.enabled();
  FieldNames names;
  names.visit(c);
  std::string list;
  for (auto& n : names.names) list += (list.empty() ? "" : ", ") + n;
  failWith(c.typeName() + " has no field " + name + " (its fields: " + (list.empty() ? "none" : list) + ")");
}

}  // namespace truck::scenario_runner
