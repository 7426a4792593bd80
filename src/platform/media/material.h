// A material: the colour properties a renderer draws with, by name ("_Color"
// is the main colour, "_EmissionColor" the glow). Shared as a data asset by
// every renderer that names it, or owned by one renderer as its own instance.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/describe.h"

namespace truck {

class Material : public Describable {
 public:
  Color color{1.f, 1.f, 1.f, 1.f};     // "_Color"
  Color emission{0.f, 0.f, 0.f, 1.f};  // "_EmissionColor"

  // A colour property by name; transparent black when the material has none.
  Color getColor(std::string_view name) const;
  void setColor(std::string_view name, Color c);
  bool hasProperty(std::string_view name) const;
  // Every colour property, the two built-in ones first.
  std::vector<std::pair<std::string, Color>> properties() const;
  // An independent copy (a renderer's own instance).
  std::shared_ptr<Material> clone() const;

  void describe(Describer& d) override;

 private:
  std::vector<std::pair<std::string, Color>> extra_;  // properties beyond the two
};

// A material field takes an asset path ("paint.json") or an inline
// {"color": [...], "emission": [...]} object; copies share the material.
template <>
struct FieldCodec<Asset<Material>> {
  static std::string kind() { return "material"; }
  static void read(Asset<Material>& v, const Json& j, LinkResolver* r);
  static Json write(const Asset<Material>& v);
  static void copy(Asset<Material>& d, const Asset<Material>& s, const CopyMap&) { d = s; }
};

}  // namespace truck
