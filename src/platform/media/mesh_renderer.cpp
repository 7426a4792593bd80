/*
 * Chooses which material a renderer shows and maps shapes to their names. material() clones the
 * shared material into own_ on first use, and drawnMaterial() prefers own_ until
 * setSharedMaterial() or a changed material field drops it. ownFrom_ remembers which shared
 * material the clone came from and is compared as an address, never followed.
 */
#include "platform/media/mesh_renderer.h"

namespace truck {

namespace {
constexpr std::pair<MeshShape, const char*> kShapes[] = {
    {MeshShape::Box, "box"}, {MeshShape::Cylinder, "cylinder"}, {MeshShape::Sphere, "sphere"}, {MeshShape::Plane, "plane"}};
}  // namespace

const char* meshShapeName(MeshShape s) {
  for (auto& [k, n] : kShapes)
    if (k == s) return n;
  return "box";
}

void FieldCodec<MeshShape>::read(MeshShape& v, const Json& j, LinkResolver*) {
  if (j.is_string())
    for (auto& [k, n] : kShapes)
      if (j.get<std::string>() == n) {
        v = k;
        return;
      }
  throw FieldError("expected \"box\", \"cylinder\", \"sphere\" or \"plane\", found " + briefJson(j));
}

Json FieldCodec<MeshShape>::write(const MeshShape& v) { return meshShapeName(v); }

Material& MeshRenderer::material() {
  if (!own_) {
    // With no shared material the own one starts from the default colours.
    own_ = sharedMaterial.data ? sharedMaterial.data->clone() : std::make_shared<Material>();
    ownFrom_ = sharedMaterial.data.get();
  }
  return *own_;
}

void MeshRenderer::setSharedMaterial(Asset<Material> m) {
  sharedMaterial = std::move(m);
  own_.reset();
}

const Material* MeshRenderer::drawnMaterial() const {
  if (own_) return own_.get();
  return sharedMaterial.data.get();
}

void MeshRenderer::onCopied(const Component& original) {
  // A copy looks like its original but owns its instance separately.
  auto& o = static_cast<const MeshRenderer&>(original);
  // ownFrom_ is taken from this copy's own field, since that is what its onFieldsChanged()
  // compares with.
  if (o.own_) {
    own_ = o.own_->clone();
    ownFrom_ = sharedMaterial.data.get();
  }
}

// A change to shape or enabled leaves sharedMaterial.data alone, so an own instance survives it.
void MeshRenderer::onFieldsChanged() {
  // A material written at run time is what the renderer shows from now on.
  if (own_ && ownFrom_ != sharedMaterial.data.get()) own_.reset();
  setEnabled(enabled_);
}

void MeshRenderer::describe(Describer& d) {
  d.field("shape", shape).field("material", sharedMaterial).field("enabled", enabled_);
}

}  // namespace truck
