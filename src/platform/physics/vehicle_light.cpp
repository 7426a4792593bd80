/*
 * Decides whether a vehicle's lamp is lit and converts its kind to and from text. isLit() stores
 * nothing and asks the rig on each call; reading and writing share one table of names.
 */
#include "platform/physics/vehicle_light.h"

#include "platform/scene/scene_node.h"
#include "platform/physics/vehicle_rig.h"

namespace truck {

namespace {
constexpr std::pair<VehicleLightKind, const char*> kKinds[] = {
    {VehicleLightKind::Headlight, "headlight"}, {VehicleLightKind::Brake, "brake"}, {VehicleLightKind::Reverse, "reverse"}};
}  // namespace

void FieldCodec<VehicleLightKind>::read(VehicleLightKind& v, const Json& j, LinkResolver*) {
  if (j.is_string())
    for (auto& [k, n] : kKinds)
      if (j.get<std::string>() == n) {
        v = k;
        return;
      }
  // Reached for values that are not strings and for unknown words; v is left as it was. Matching
  // is exact, so "Brake" with a capital is refused.
  throw FieldError("expected \"headlight\", \"brake\" or \"reverse\", found " + briefJson(j));
}

Json FieldCodec<VehicleLightKind>::write(const VehicleLightKind& v) {
  for (auto& [k, n] : kKinds)
    if (k == v) return n;
  return "headlight";
}

bool VehicleLight::isLit() const {
  if (!isActiveAndEnabled()) return false;
  const VehicleRig* rig = node().getInParent<VehicleRig>();
  switch (lightType) {
    // A headlight follows the rig's switch even while the rig itself is disabled; the two kinds
    // below also need the rig enabled.
    case VehicleLightKind::Headlight: return !rig || rig->lightsOn;
    case VehicleLightKind::Brake: return rig && rig->isActiveAndEnabled() && rig->braking();
    case VehicleLightKind::Reverse: return rig && rig->isActiveAndEnabled() && rig->reversing();
  }
  return false;
}

void VehicleLight::describe(Describer& d) {
  d.field("enabled", enabled_).field("lightType", lightType).field("color", color).field("intensity", intensity);
}

}  // namespace truck
