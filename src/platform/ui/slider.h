// A bar with a value between its minimum and maximum (a progress bar when
// not interactable); values set outside the range stop at its ends.
#pragma once
#include "platform/scene/component.h"
#include "platform/scene/event.h"

namespace truck {

class Slider : public Component {
 public:
  float value = 0.f;
  float minValue = 0.f;
  float maxValue = 1.f;
  Event onValueChanged;  // passes the new value on
  bool interactable = true;

  // Clamped into [minValue, maxValue]; onValueChanged runs on a change.
  void setValue(float v);
  // The value as a fraction of the range, 0..1.
  float normalizedValue() const;

  void onFieldsChanged() override { setValue(value); }
  void describe(Describer& d) override;
};

}  // namespace truck
