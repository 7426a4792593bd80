// What a type exposes to scene files, copies, events, scenarios and the
// component listing, declared once in its describe():
//   d.field("Truck", Truck).call("gorevGor", &waypointManager::gorevGor);
#pragma once
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/json_file.h"
#include "platform/core/link.h"
#include "platform/core/math.h"

namespace truck {

using Json = nlohmann::json;
class SceneNode;
class Component;
class Describer;
class Runtime;
class TypeRegistry;

// Anything with a description: components and data assets.
class Describable {
 public:
  virtual ~Describable() = default;
  virtual void describe(Describer&) {}
  // The name the registry made this object under (null when made in code).
  const std::string* registeredType() const { return registeredType_; }
  // The registry that made this object (null when made in code): how an
  // object outside any scene reaches its runtime, for class-wide values kept
  // in the store.
  const TypeRegistry* registry() const { return registry_; }

 private:
  friend class TypeRegistry;
  const std::string* registeredType_ = nullptr;
  const TypeRegistry* registry_ = nullptr;
};

// A field value that does not fit its field; the loader adds file and node.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Resolves link texts while a file loads: scene paths and template files.
class LinkResolver {
 public:
  virtual ~LinkResolver() = default;
  // The node a link text names (without any "#Type"); throws FieldError.
  virtual SceneNode* resolveNode(const std::string& path) = 0;
  // A shared data asset of a path, created and described on first use.
  virtual std::shared_ptr<Describable> resolveAsset(const std::string& path) = 0;
};

// Old object to its copy while a subtree is instantiated.
using CopyMap = std::unordered_map<const Object*, Object*>;

// Finds the component a link names on a node: by registered type name when
// the link says "#Type", else the first that is a T.
Component* findComponentForLink(SceneNode& node, const std::string& typeName,
                                bool (*isT)(Component*));
std::string linkText(const Object* target);

// How each kind of field value reads from JSON, writes to JSON and copies.
template <class T, class = void>
struct FieldCodec;

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
  static std::string kind() {
    if constexpr (std::is_same_v<T, bool>) return "bool";
    else if constexpr (std::is_integral_v<T>) return "int";
    else return "float";
  }
  static void read(T& v, const Json& j, LinkResolver*) {
    if constexpr (std::is_same_v<T, bool>) {
      if (!j.is_boolean()) throw FieldError("expected a boolean, found " + briefJson(j));
      v = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
      // Range first: a value that does not fit is refused, never wrapped.
      using L = std::numeric_limits<T>;
      bool fits;
      if (j.is_number_unsigned()) fits = j.get<uint64_t>() <= static_cast<uint64_t>(L::max());
      else if (j.is_number_integer()) fits = j.get<int64_t>() >= static_cast<int64_t>(L::min()) &&
                                             (j.get<int64_t>() < 0 || static_cast<uint64_t>(j.get<int64_t>()) <= static_cast<uint64_t>(L::max()));
      else if (j.is_number_float()) {
        double d = j.get<double>();
        if (!(d == std::floor(d))) throw FieldError("expected a whole number, found " + briefJson(j));
        double hi = std::ldexp(1.0, L::digits);
        fits = d >= (L::is_signed ? -hi : 0.0) && d < hi;
      } else {
        throw FieldError("expected a whole number, found " + briefJson(j));
      }
      if (!fits)
        throw FieldError("the number " + briefJson(j) + " does not fit (from " + std::to_string(L::min()) + " to " +
                         std::to_string(L::max()) + ")");
      v = j.is_number_float() ? static_cast<T>(j.get<double>())
                              : j.is_number_unsigned() ? static_cast<T>(j.get<uint64_t>()) : static_cast<T>(j.get<int64_t>());
    } else {
      if (!j.is_number()) throw FieldError("expected a number, found " + briefJson(j));
      v = static_cast<T>(j.get<double>());
      if (!std::isfinite(v)) throw FieldError("the number " + briefJson(j) + " is out of range");
    }
  }
  static Json write(const T& v) { return v; }
  static void copy(T& d, const T& s, const CopyMap&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
  static std::string kind() { return "string"; }
  static void read(std::string& v, const Json& j, LinkResolver*) {
    if (!j.is_string()) throw FieldError("expected a string, found " + briefJson(j));
    v = j.get<std::string>();
  }
  static Json write(const std::string& v) { return v; }
  static void copy(std::string& d, const std::string& s, const CopyMap&) { d = s; }
};

template <int N>
struct VecCodec {
  template <class V>
  static void read(V& v, const Json& j) {
    if (!j.is_array() || j.size() != N) throw FieldError("expected " + std::to_string(N) + " numbers, found " + briefJson(j));
    for (int i = 0; i < N; ++i) {
      if (!j[i].is_number()) throw FieldError("expected " + std::to_string(N) + " numbers, found " + briefJson(j));
      v[i] = j[i].template get<float>();
      if (!std::isfinite(v[i])) throw FieldError("the number " + briefJson(j[i]) + " is out of range");
    }
  }
  template <class V>
  static Json write(const V& v) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
};
template <>
struct FieldCodec<Vec2> {
  static std::string kind() { return "vec2"; }
  static void read(Vec2& v, const Json& j, LinkResolver*) { VecCodec<2>::read(v, j); }
  static Json write(const Vec2& v) { return VecCodec<2>::write(v); }
  static void copy(Vec2& d, const Vec2& s, const CopyMap&) { d = s; }
};
template <>
struct FieldCodec<Vec3> {
  static std::string kind() { return "vec3"; }
  static void read(Vec3& v, const Json& j, LinkResolver*) { VecCodec<3>::read(v, j); }
  static Json write(const Vec3& v) { return VecCodec<3>::write(v); }
  static void copy(Vec3& d, const Vec3& s, const CopyMap&) { d = s; }
};
// Colours take three numbers (opaque) or four.
template <>
struct FieldCodec<Vec4> {
  static std::string kind() { return "color"; }
  static void read(Vec4& v, const Json& j, LinkResolver*) {
    if (j.is_array() && j.size() == 3) {
      Vec3 c;
      VecCodec<3>::read(c, j);
      v = Vec4(c, 1.f);
    } else {
      VecCodec<4>::read(v, j);
    }
  }
  static Json write(const Vec4& v) { return VecCodec<4>::write(v); }
  static void copy(Vec4& d, const Vec4& s, const CopyMap&) { d = s; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string kind() { return "list of " + FieldCodec<T>::kind(); }
  static void read(std::vector<T>& v, const Json& j, LinkResolver* r) {
    if (!j.is_array()) throw FieldError("expected a list, found " + briefJson(j));
    std::vector<T> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        FieldCodec<T>::read(out[i], j[i], r);
      } catch (const FieldError& e) {
        throw FieldError("item " + std::to_string(i) + ": " + e.what());
      }
    }
    v = std::move(out);
  }
  static Json write(const std::vector<T>& v) {
    Json a = Json::array();
    for (auto& x : v) a.push_back(FieldCodec<T>::write(x));
    return a;
  }
  static void copy(std::vector<T>& d, const std::vector<T>& s, const CopyMap& m) {
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) FieldCodec<T>::copy(d[i], s[i], m);
  }
};

SceneNode* resolveLinkedNode(const std::string& text, LinkResolver* r, std::string* typeName);

template <class T>
struct FieldCodec<Link<T>> {
  static std::string kind() {
    if constexpr (std::is_same_v<T, SceneNode>) return "node link";
    else return "component link";
  }
  static void read(Link<T>& v, const Json& j, LinkResolver* r) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    if (!j.is_string()) throw FieldError("expected a link, found " + briefJson(j));
    std::string typeName;
    SceneNode* node = resolveLinkedNode(j.get<std::string>(), r, &typeName);
    if constexpr (std::is_same_v<T, SceneNode>) {
      v.reset(node);
    } else {
      Component* c = findComponentForLink(*node, typeName, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; });
      if (!c) throw FieldError("link " + j.get<std::string>() + " names no component of the field's type");
      v.reset(dynamic_cast<T*>(c));
    }
  }
  static Json write(const Link<T>& v) {
    if (!v) return nullptr;
    return linkText(v.get());
  }
  static void copy(Link<T>& d, const Link<T>& s, const CopyMap& m) {
    T* t = s.get();
    if (t) {
      auto it = m.find(t);
      if (it != m.end()) t = static_cast<T*>(it->second);
    }
    d.reset(t);
  }
};

// A shared data asset named by its file path; copies share the asset.
template <class T>
struct Asset {
  std::string path;
  std::shared_ptr<T> data;
  T* operator->() const { return data.get(); }
  explicit operator bool() const { return data != nullptr; }
};
template <class T>
struct FieldCodec<Asset<T>> {
  static std::string kind() { return "asset"; }
  static void read(Asset<T>& v, const Json& j, LinkResolver* r) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
      v = {};
      return;
    }
    if (!j.is_string()) throw FieldError("expected an asset path, found " + briefJson(j));
    if (!r) throw FieldError("an asset path needs a file to be relative to");
    auto a = std::dynamic_pointer_cast<T>(r->resolveAsset(j.get<std::string>()));
    if (!a) throw FieldError("asset " + j.get<std::string>() + " is not of the field's type");
    v = {j.get<std::string>(), a};
  }
  static Json write(const Asset<T>& v) { return v.path; }
  static void copy(Asset<T>& d, const Asset<T>& s, const CopyMap&) { d = s; }
};

// A described field seen without its type: the loader, copier and
// scenarios read and write it through this.
class FieldAccess {
 public:
  virtual ~FieldAccess() = default;
  virtual std::string kind() const = 0;
  virtual void read(const Json& j, LinkResolver* r) = 0;
  virtual Json write() const = 0;
  // Copies the same field of another instance, re-pointing links by map.
  virtual void copyFrom(const FieldAccess& other, const CopyMap& m) = 0;
  // The same access, kept beyond the describe() call (the object must live).
  virtual std::unique_ptr<FieldAccess> clone() const = 0;
};

template <class T>
class TypedField final : public FieldAccess {
 public:
  explicit TypedField(T& ref) : ref_(ref) {}
  std::string kind() const override { return FieldCodec<T>::kind(); }
  void read(const Json& j, LinkResolver* r) override { FieldCodec<T>::read(ref_, j, r); }
  Json write() const override { return FieldCodec<T>::write(ref_); }
  void copyFrom(const FieldAccess& other, const CopyMap& m) override {
    FieldCodec<T>::copy(ref_, static_cast<const TypedField<T>&>(other).ref_, m);
  }
  std::unique_ptr<FieldAccess> clone() const override { return std::make_unique<TypedField<T>>(ref_); }

 private:
  T& ref_;
};

// A described operation bound to one instance.
class Operation {
 public:
  virtual ~Operation() = default;
  virtual int arity() const = 0;
  virtual std::string argKind() const = 0;
  // arg is ignored by operations without an argument; an operation with
  // one throws FieldError when arg is missing or of the wrong kind.
  virtual void invoke(const Json* arg) = 0;
  // Throws FieldError when invoke(arg) would refuse the argument.
  virtual void checkArg(const Json* arg) const = 0;
};

template <class A>
using OpArg = std::remove_cvref_t<A>;

class Describer {
 public:
  virtual ~Describer() = default;

  template <class T>
  Describer& field(std::string_view name, T& ref) {
    TypedField<T> f(ref);
    onField(name, f);
    return *this;
  }
  // A class-wide value, read as Type.name.
  template <class T>
  Describer& staticField(std::string_view name, T& ref) {
    TypedField<T> f(ref);
    onStaticField(name, f);
    return *this;
  }
  template <class C>
  Describer& call(std::string_view name, void (C::*m)()) {
    struct Op0 final : Operation {
      C* self;
      void (C::*m)();
      int arity() const override { return 0; }
      std::string argKind() const override { return ""; }
      void invoke(const Json*) override { (self->*m)(); }
      void checkArg(const Json*) const override {}
    } op;
    op.self = dynamic_cast<C*>(self_);
    op.m = m;
    if (op.self) onCall(name, op);
    return *this;
  }
  template <class C, class A>
  Describer& call(std::string_view name, void (C::*m)(A)) {
    struct Op1 final : Operation {
      C* self;
      void (C::*m)(A);
      int arity() const override { return 1; }
      std::string argKind() const override { return FieldCodec<OpArg<A>>::kind(); }
      void invoke(const Json* arg) override {
        if (!arg) throw FieldError("needs an argument (" + argKind() + ")");
        OpArg<A> v{};
        FieldCodec<OpArg<A>>::read(v, *arg, nullptr);
        (self->*m)(v);
      }
      void checkArg(const Json* arg) const override {
        if (!arg) throw FieldError("needs an argument (" + argKind() + ")");
        OpArg<A> v{};
        FieldCodec<OpArg<A>>::read(v, *arg, nullptr);
      }
    } op;
    op.self = dynamic_cast<C*>(self_);
    op.m = m;
    if (op.self) onCall(name, op);
    return *this;
  }

  // Describes obj into this describer.
  void visit(Describable& obj) {
    Describable* prev = self_;
    self_ = &obj;
    obj.describe(*this);
    self_ = prev;
  }

 protected:
  virtual void onField(std::string_view, FieldAccess&) {}
  virtual void onStaticField(std::string_view, FieldAccess&) {}
  virtual void onCall(std::string_view, Operation&) {}

 private:
  Describable* self_ = nullptr;
};

// Reads or writes one named field (or class-wide value) of an object.
// Returns false when the object describes no such field.
bool readField(Describable& obj, std::string_view name, const Json& value, LinkResolver* r = nullptr);
std::optional<Json> writeField(Describable& obj, std::string_view name);
bool readStaticField(Describable& obj, std::string_view name, const Json& value);
std::optional<Json> writeStaticField(Describable& obj, std::string_view name);
// Calls a described operation; false when there is none of that name.
bool invokeOperation(Describable& obj, std::string_view name, const Json* arg);
bool hasOperation(Describable& obj, std::string_view name);
// Like invokeOperation without the call: throws FieldError for a refused argument.
bool checkOperationArg(Describable& obj, std::string_view name, const Json* arg);
// Copies every described field of src into dst (same type), re-pointing links.
void copyFields(Describable& dst, Describable& src, const CopyMap& m);

// One line per field and operation, for the component listing.
struct DescribedMember {
  enum Kind { Field, StaticField, Op } what;
  std::string name;
  std::string kind;
};
std::vector<DescribedMember> listMembers(Describable& obj);

// Every described type by name, with a factory for each.
class TypeRegistry {
 public:
  struct Entry {
    std::string name;
    bool isComponent = false;
    std::function<std::unique_ptr<Describable>()> create;
    std::function<void()> resetStatics;  // back to the values a fresh run starts with
  };

  template <class T>
  Entry& add(std::string name) {
    bool fresh = !byName_.count(name);
    auto& e = byName_[name];
    e.name = name;
    e.isComponent = std::is_base_of_v<Component, T>;
    const std::string* stamp = &e.name;  // map nodes never move
    e.create = [stamp, this] {
      std::unique_ptr<Describable> p(new T());
      p->registeredType_ = stamp;
      p->registry_ = this;
      return p;
    };
    byType_[std::type_index(typeid(T))] = name;
    if (fresh) order_.push_back(name);
    return e;
  }
  const Entry* find(std::string_view name) const;
  // The registered name of an object's dynamic type, or "" when unknown.
  const std::string& nameOf(const Describable& obj) const;
  const std::vector<std::string>& names() const { return order_; }
  void resetStatics() const;
  // The runtime that owns this registry (null for one made on its own).
  Runtime* runtime() const { return runtime_; }
  void setRuntime(Runtime* rt) { runtime_ = rt; }

 private:
  Runtime* runtime_ = nullptr;
  std::unordered_map<std::string, Entry> byName_;
  std::unordered_map<std::type_index, std::string> byType_;
  std::vector<std::string> order_;
};

}  // namespace truck
