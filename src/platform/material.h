// A surface look for meshes: a base colour and a glow. Material files are
// {"color": [r, g, b, a], "emission": [r, g, b, a]}, loaded once and shared;
// a material field also takes that object inline, as a look of its own.
#pragma once
#include "platform/describe.h"

namespace truck {

class Material : public Describable {
 public:
  Color color{1.f, 1.f, 1.f, 1.f};
  Color emission{0.f, 0.f, 0.f, 1.f};

  void describe(Describer& d) override { d.field("color", color).field("emission", emission); }
};

// A material field: a file path (shared) or an inline object (its own).
template <>
struct FieldCodec<Asset<Material>> {
  static std::string kind() { return "material"; }
  static void read(Asset<Material>& v, const Json& j, LinkResolver* r) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
      v = {};
      return;
    }
    if (j.is_string()) {
      if (!r) throw FieldError("an asset path needs a file to be relative to");
      auto a = std::dynamic_pointer_cast<Material>(r->resolveAsset(j.get<std::string>()));
      if (!a) throw FieldError("asset " + j.get<std::string>() + " is not a material");
      v = {j.get<std::string>(), a};
      return;
    }
    if (!j.is_object()) throw FieldError("expected a material path or {\"color\": .., \"emission\": ..}, found " + j.dump());
    auto m = std::make_shared<Material>();
    for (auto& [k, x] : j.items()) {
      if (k != "color" && k != "emission") throw FieldError("unknown material key " + k + " (color, emission)");
      readField(*m, k, x);
    }
    v = {"", m};
  }
  static Json write(const Asset<Material>& v) {
    if (!v.path.empty() || !v.data) return v.path;
    return {{"color", FieldCodec<Color>::write(v.data->color)}, {"emission", FieldCodec<Color>::write(v.data->emission)}};
  }
  static void copy(Asset<Material>& d, const Asset<Material>& s, const CopyMap&) { d = s; }
};

}  // namespace truck
