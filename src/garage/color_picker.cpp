#include "garage/color_picker.h"

#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

void ColorPicker::SetColor(int id) {
  if (Colors.empty()) return;
  if (id >= 0 && id < static_cast<int>(Colors.size())) {
    PrefStore& store = runtime().store();
    store.setInt(keys::truckColorKey(store.getInt(keys::kTruckID)), id);
  } else {
    // A colour the list does not hold paints the first and is not stored.
    id = 0;
  }
  paint(id);
}

void ColorPicker::start() {
  PrefStore& store = runtime().store();
  const std::string key = keys::truckColorKey(store.getInt(keys::kTruckID));
  if (!store.hasKey(key)) return;
  // A stored index the list does not hold leaves the scene's own paint.
  const int id = store.getInt(key);
  if (id >= 0 && id < static_cast<int>(Colors.size())) paint(id);
}

void ColorPicker::paint(int id) {
  const Color c = Colors[static_cast<size_t>(id)];
  if (mini) mini->color = c;
  if (renk) renk->color = c;
}

void ColorPicker::describe(Describer& d) {
  d.field("renk", renk).field("mini", mini).field("Colors", Colors).call("SetColor", &ColorPicker::SetColor);
}

}  // namespace truck
