/*
 * Finds, reads, writes, copies and runs the members a type declares in describe(), and turns link
 * texts into nodes and back. The helpers are Describers: visit() runs describe() on one object,
 * and the overridden callbacks pick out what is wanted. The accesses handed to callbacks last only
 * for that callback, so those needed later are cloned. A clone still refers to the object's own
 * field, so the object must outlive it.
 */
#include "platform/scene/describe.h"

#include "platform/scene/component.h"
#include "platform/scene/scene_node.h"

namespace truck {

// Splits at the first '#': "Yard/Gate#Door" gives the path "Yard/Gate" and the type "Door".
// Without a '#' the whole text is the path and typeName becomes empty, which callers take as any
// type.
SceneNode* resolveLinkedNode(const std::string& text, LinkResolver* r, std::string* typeName) {
  if (!r) throw FieldError("link " + text + " cannot be resolved here");
  size_t hash = text.find('#');
  std::string path = hash == std::string::npos ? text : text.substr(0, hash);
  if (typeName) *typeName = hash == std::string::npos ? std::string() : text.substr(hash + 1);
  SceneNode* n = r->resolveNode(path);
  if (!n) throw FieldError("link " + text + " leads to no node");
  return n;
}

// A given type name must match exactly on top of isT, so a subclass registered under its own name
// is not found by its base's name.
Component* findComponentForLink(SceneNode& node, const std::string& typeName, bool (*isT)(Component*)) {
  for (auto& c : node.components()) {
    if (!isT(c.get())) continue;
    if (typeName.empty() || c->typeName() == typeName) return c.get();
  }
  return nullptr;
}

std::string linkText(const Object* target) {
  if (auto* n = dynamic_cast<const SceneNode*>(target)) return n->path();
  if (auto* c = dynamic_cast<const Component*>(target)) return c->node().path() + "#" + c->typeName();
  return {};
}

namespace {

struct FieldFinder : Describer {
  std::string_view want;
  bool statics;
  std::unique_ptr<FieldAccess> found;
  void onField(std::string_view name, FieldAccess& f) override {
    // The first match wins when a name is described twice.
    if (!statics && !found && name == want) found = f.clone();
  }
  void onStaticField(std::string_view name, FieldAccess& f) override {
    if (statics && !found && name == want) found = f.clone();
  }
};

std::unique_ptr<FieldAccess> findField(Describable& obj, std::string_view name, bool statics) {
  FieldFinder f;
  f.want = name;
  f.statics = statics;
  f.visit(obj);
  return std::move(f.found);
}

struct OpFinder : Describer {
  std::string_view want;
  const Json* arg = nullptr;
  bool invoke = false, found = false, check = false;
  void onCall(std::string_view name, Operation& op) override {
    if (found || name != want) return;
    found = true;
    // With neither flag set the walk only reports whether the name exists, which is how
    // hasOperation() avoids side effects.
    if (check) op.checkArg(arg);
    if (invoke) op.invoke(arg);
  }
};

struct FieldCollector : Describer {
  std::vector<std::unique_ptr<FieldAccess>> fields;
  void onField(std::string_view, FieldAccess& f) override { fields.push_back(f.clone()); }
};

struct FieldCopier : Describer {
  std::vector<std::unique_ptr<FieldAccess>>* src;
  const CopyMap* map;
  size_t i = 0;
  void onField(std::string_view, FieldAccess& f) override {
    // Fields pair up by position, not name, and copyFrom() casts without checking, so both objects
    // must describe the same fields in the same order. The size test only stops a longer dst from
    // running past the list.
    if (i < src->size()) f.copyFrom(*(*src)[i], *map);
    ++i;
  }
};

struct Lister : Describer {
  std::vector<DescribedMember> out;
  void onField(std::string_view n, FieldAccess& f) override {
    out.push_back({DescribedMember::Field, std::string(n), f.kind()});
  }
  void onStaticField(std::string_view n, FieldAccess& f) override {
    out.push_back({DescribedMember::StaticField, std::string(n), f.kind()});
  }
  void onCall(std::string_view n, Operation& op) override {
    out.push_back({DescribedMember::Op, std::string(n), op.arity() ? op.argKind() : ""});
  }
};

}  // namespace

bool readField(Describable& obj, std::string_view name, const Json& value, LinkResolver* r) {
  auto f = findField(obj, name, false);
  if (!f) return false;
  // A value that does not fit throws FieldError; false means only that the name is unknown.
  f->read(value, r);
  return true;
}

std::optional<Json> writeField(Describable& obj, std::string_view name) {
  auto f = findField(obj, name, false);
  if (!f) return std::nullopt;
  return f->write();
}

bool readStaticField(Describable& obj, std::string_view name, const Json& value) {
  auto f = findField(obj, name, true);
  if (!f) return false;
  // There is no resolver here, so a static link accepts null but throws on a link text.
  f->read(value, nullptr);
  return true;
}

std::optional<Json> writeStaticField(Describable& obj, std::string_view name) {
  auto f = findField(obj, name, true);
  if (!f) return std::nullopt;
  return f->write();
}

bool invokeOperation(Describable& obj, std::string_view name, const Json* arg) {
  OpFinder f;
  f.want = name;
  f.arg = arg;
  f.invoke = true;
  f.visit(obj);
  return f.found;
}

bool hasOperation(Describable& obj, std::string_view name) {
  OpFinder f;
  f.want = name;
  f.visit(obj);
  return f.found;
}

bool checkOperationArg(Describable& obj, std::string_view name, const Json* arg) {
  OpFinder f;
  f.want = name;
  f.arg = arg;
  f.check = true;
  f.visit(obj);
  return f.found;
}

// Collects src's fields first, then walks dst against that list. A link whose target is a key in m
// moves to the copy; other links keep pointing at the original target.
void copyFields(Describable& dst, Describable& src, const CopyMap& m) {
  FieldCollector c;
  c.visit(src);
  FieldCopier p;
  p.src = &c.fields;
  p.map = &m;
  p.visit(dst);
}

std::vector<DescribedMember> listMembers(Describable& obj) {
  Lister l;
  l.visit(obj);
  return std::move(l.out);
}

const TypeRegistry::Entry* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : &it->second;
}

const std::string& TypeRegistry::nameOf(const Describable& obj) const {
  static const std::string none;
  // typeid of a reference gives the dynamic type, and the lookup is exact: an unregistered
  // subclass of a registered type yields "".
  auto it = byType_.find(std::type_index(typeid(obj)));
  return it == byType_.end() ? none : it->second;
}

// Runs in order of first registration; types without a reset function are skipped.
void TypeRegistry::resetStatics() const {
  for (auto& n : order_) {
    auto& e = byName_.at(n);
    if (e.resetStatics) e.resetStatics();
  }
}

}  // namespace truck
