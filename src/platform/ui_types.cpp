/*
 * Passes seven user-interface component types to the registry, each with its name.
 */
#include "platform/button.h"
#include "platform/image.h"
#include "platform/input_field.h"
#include "platform/rect_transform.h"
#include "platform/runtime.h"
#include "platform/slider.h"
#include "platform/text_label.h"
#include "platform/toggle.h"

namespace truck {

// The user-interface components.
void registerUiTypes(TypeRegistry& r) {
  // Type and string are separate arguments: renaming a class leaves its registered name as it was.
  r.add<RectTransform>("RectTransform");
  r.add<TextLabel>("TextLabel");
  r.add<Image>("Image");
  r.add<Button>("Button");
  r.add<Toggle>("Toggle");
  r.add<Slider>("Slider");
  r.add<InputField>("InputField");
}

}  // namespace truck
