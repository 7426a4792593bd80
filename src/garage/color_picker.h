// Paints the truck with one colour of a fixed list and stores the choice
// under the colour key of the truck model in use. On start it puts back the
// colour stored for that model, so the paint outlives a restart.
#pragma once
#include <vector>

#include "platform/scene/game_script.h"
#include "platform/media/material.h"

namespace truck {

class ColorPicker : public GameScript {
 public:
  Asset<Material> renk;       // the truck's paint
  Asset<Material> mini;       // a second material that takes the same colour
  std::vector<Color> Colors;  // the selectable colours, by index

  // Paints both materials with colour id and stores id for the truck model.
  void SetColor(int id);

  void start() override;

  void describe(Describer& d) override;

 private:
  void paint(int id);
};

}  // namespace truck
