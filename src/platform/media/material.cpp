/*
 * Stores two built-in colours as fields and others in a list searched by name, and converts
 * material fields to and from JSON. The built-in names are matched before the list, so setColor
 * never puts them in extra_. Reading yields either a shared asset with its path or a new material
 * with an empty path, and writing tells the two apart by that path.
 */
#include "platform/media/material.h"

namespace truck {

namespace {
constexpr std::string_view kMain = "_Color";
constexpr std::string_view kEmission = "_EmissionColor";
}  // namespace

Color Material::getColor(std::string_view name) const {
  if (name == kMain) return color;
  if (name == kEmission) return emission;
  for (auto& [n, c] : extra_)
    if (n == name) return c;
  return Color(0.f);
}

void Material::setColor(std::string_view name, Color c) {
  if (name == kMain) {
    color = c;
    return;
  }
  if (name == kEmission) {
    emission = c;
    return;
  }
  for (auto& [n, v] : extra_)
    if (n == name) {
      v = c;
      return;
    }
  extra_.emplace_back(std::string(name), c);
}

bool Material::hasProperty(std::string_view name) const {
  if (name == kMain || name == kEmission) return true;
  for (auto& [n, c] : extra_)
    if (n == name) return true;
  return false;
}

std::vector<std::pair<std::string, Color>> Material::properties() const {
  std::vector<std::pair<std::string, Color>> out{{std::string(kMain), color}, {std::string(kEmission), emission}};
  out.insert(out.end(), extra_.begin(), extra_.end());
  return out;
}

std::shared_ptr<Material> Material::clone() const { return std::make_shared<Material>(*this); }

void Material::describe(Describer& d) { d.field("color", color).field("emission", emission); }

void FieldCodec<Asset<Material>>::read(Asset<Material>& v, const Json& j, LinkResolver* r) {
  // Null and an empty string both clear the field, before a resolver is needed.
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    v = {};
    return;
  }
  if (j.is_string()) {
    const std::string path = j.get<std::string>();
    if (!r) throw FieldError("a material path needs a file to be relative to");
    // The cast gives null when the asset is of another type.
    auto m = std::dynamic_pointer_cast<Material>(r->resolveAsset(path));
    if (!m) throw FieldError("asset " + path + " is not a material");
    v = {path, std::move(m)};
    return;
  }
  if (!j.is_object()) throw FieldError("expected a material path or {\"color\": ..., \"emission\": ...}, found " + briefJson(j));
  // Built apart from v, so a bad property leaves the field as it was; a colour not given keeps its
  // default.
  auto m = std::make_shared<Material>();
  for (auto& [key, value] : j.items()) {
    try {
      if (key == "color") FieldCodec<Color>::read(m->color, value, r);
      else if (key == "emission") FieldCodec<Color>::read(m->emission, value, r);
      else throw FieldError("unknown material property \"" + key + "\"");
    } catch (const FieldError& e) {
      // Adds the key, so the message says which property was at fault.
      throw FieldError("material " + key + ": " + e.what());
    }
  }
  v = {std::string(), std::move(m)};
}

Json FieldCodec<Asset<Material>>::write(const Asset<Material>& v) {
  // The path comes first, so a shared asset is written as a reference and not spelled out.
  if (!v.path.empty()) return v.path;
  if (!v.data) return nullptr;
  return Json{{"color", FieldCodec<Color>::write(v.data->color)}, {"emission", FieldCodec<Color>::write(v.data->emission)}};
}

}  // namespace truck
