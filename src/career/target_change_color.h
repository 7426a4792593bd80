// A cargo target marker: the first "Cargo" piece that enters is counted into
// the scene's shared cargo count and turns the marker from blue to green
// for good; reaching the marker's number of pieces shows the finish.
#pragma once
#include <vector>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/core/math.h"

namespace truck {

class SceneNode;
class MeshRenderer;

class targetChangeColor : public GameScript {
 public:
  std::vector<Link<MeshRenderer>> _rend;  // renderers whose colour shows the state
  int kargosayisi = 0;                    // pieces at which the scene is complete
  Link<SceneNode> finish;                 // shown once the count reaches kargosayisi

  void start() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  // Paints the marker blue again; it still counts no further piece.
  void ChangeColor();

  int count() const { return sayi; }
  bool filled() const { return filled_; }

  void describe(Describer& d) override;

 private:
  void paint(const Color& c);

  Color baseColor{0, 0, 1, 1};    // empty marker
  Color finishColor{0, 1, 0, 1};  // filled marker
  int sayi = 0;                   // this marker's copy of the shared count
  bool filled_ = false;
};

}  // namespace truck
