/*
 * Reads the linked rig, or else the scene's driven one, and turns its speed and gear into label
 * text, with zero for both when no rig is found.
 */
#include "platform/physics/speedometer.h"

#include <cmath>
#include <string>

#include "platform/physics/vehicle_rig.h"
#include "platform/scene/scene.h"
#include "platform/ui/text_label.h"

namespace truck {

void Speedometer::update() {
  VehicleRig* r = rig.get();
  if (!r && node().scene()) r = VehicleRig::driven(*node().scene());
  // The sign goes before rounding, so reversing at -7.6 shows 8.
  const int speed = r ? static_cast<int>(std::lround(std::abs(r->speed()))) : 0;
  const int gear = r ? r->gear() : 0;
  // The starting values -1 and -100 match no real reading, so the first frame fills linked texts.
  if (speedText && speed != shownSpeed_) speedText->text = std::to_string(speed) + " km/h";
  if (gearText && gear != shownGear_) gearText->text = gear < 0 ? "R" : gear == 0 ? "N" : std::to_string(gear);
  shownSpeed_ = speed;
  shownGear_ = gear;
}

void Speedometer::describe(Describer& d) {
  d.field("rig", rig).field("speedText", speedText).field("gearText", gearText);
}

}  // namespace truck
