/*
 * Holds a slider's value within its range and runs its event when the stored value changes.
 */
#include "platform/ui/slider.h"

#include <algorithm>

namespace truck {

void Slider::setValue(float v) {
  // The ends may be given in reverse; std::clamp needs the lower one first.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (v == value) return;
  value = v;
  onValueChanged.invoke(Json(v));
}

float Slider::normalizedValue() const {
  // Equal ends would divide by zero.
  if (maxValue == minValue) return 0.f;
  return (value - minValue) / (maxValue - minValue);
}

void Slider::describe(Describer& d) {
  d.field("value", value)
      .field("minValue", minValue)
      .field("maxValue", maxValue)
      .field("onValueChanged", onValueChanged)
      .field("interactable", interactable)
      .call("setValue", &Slider::setValue);
}

}  // namespace truck
