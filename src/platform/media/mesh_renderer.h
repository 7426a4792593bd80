// Draws its node as a primitive shape in the colours of its material: a
// box, a cylinder standing along y, a sphere, or a plane lying flat and
// facing up, each one unit across (and tall) and centred on the node, then
// scaled by the node as a box collider of size 1 is.
#pragma once
#include <memory>

#include "platform/scene/component.h"
#include "platform/media/material.h"

namespace truck {

enum class MeshShape { Box, Cylinder, Sphere, Plane };

// Read from and written as "box", "cylinder", "sphere", "plane".
template <>
struct FieldCodec<MeshShape> {
  static std::string kind() { return "shape"; }
  static void read(MeshShape& v, const Json& j, LinkResolver*);
  static Json write(const MeshShape& v);
  static void copy(MeshShape& d, const MeshShape& s, const CopyMap&) { d = s; }
};
const char* meshShapeName(MeshShape s);

class MeshRenderer : public Component {
 public:
  MeshShape shape = MeshShape::Box;
  Asset<Material> sharedMaterial;  // described as "material"; shared with every renderer naming it

  // This renderer's own material, copied from the shared one on first use;
  // changing it leaves other renderers as they are.
  Material& material();
  bool hasOwnMaterial() const { return own_ != nullptr; }
  // Replaces the shared material and drops any own instance.
  void setSharedMaterial(Asset<Material> m);
  // What is drawn: the own instance, else the shared material, else null
  // (drawn plain white).
  const Material* drawnMaterial() const;

  void onCopied(const Component& original) override;
  void onFieldsChanged() override;
  void describe(Describer& d) override;

 private:
  std::shared_ptr<Material> own_;
  const Material* ownFrom_ = nullptr;  // the shared material own_ was copied from
};

}  // namespace truck
