/*
 * Registers the user-interface component types, pairing each class with its name as a string.
 */
#include "platform/ui/button.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/scroll_content.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/scene/runtime.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_label.h"
#include "platform/ui/toggle.h"

namespace truck {

// The user-interface components.
void registerUiTypes(TypeRegistry& r) {
  // The string is written out apart from the type, so renaming a class does not change the name it
  // is registered under.
  r.add<RectTransform>("RectTransform");
  r.add<TextLabel>("TextLabel");
  r.add<Image>("Image");
  r.add<Button>("Button");
  r.add<Toggle>("Toggle");
  r.add<Slider>("Slider");
  r.add<InputField>("InputField");
  r.add<GridLayout>("GridLayout");
  r.add<ScrollContent>("ScrollContent");
}

}  // namespace truck
