// A light of a vehicle: a headlight, brake light or reversing light, lit by
// the VehicleRig on its node or a parent while it is switched on.
#pragma once
#include "platform/scene/component.h"
#include "platform/core/math.h"

namespace truck {

enum class VehicleLightKind { Headlight, Brake, Reverse };

// Read from and written as "headlight", "brake", "reverse".
template <>
struct FieldCodec<VehicleLightKind> {
  static std::string kind() { return "light kind"; }
  static void read(VehicleLightKind& v, const Json& j, LinkResolver*);
  static Json write(const VehicleLightKind& v);
  static void copy(VehicleLightKind& d, const VehicleLightKind& s, const CopyMap&) { d = s; }
};

class VehicleLight : public Component {
 public:
  VehicleLightKind lightType = VehicleLightKind::Headlight;
  Color color{1.f, 0.95f, 0.8f, 1.f};
  float intensity = 1.f;

  // Switched on, on an active node, and called for by its vehicle (a
  // headlight without a vehicle is lit whenever switched on).
  bool isLit() const;

  void onFieldsChanged() override { setEnabled(enabled_); }
  void describe(Describer& d) override;
};

}  // namespace truck
