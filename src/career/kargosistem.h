// A cargo drop zone: a "kargo" or "kargo2" piece that enters is counted into
// the scene's shared cargo count and removed; reaching the zone's number
// of pieces shows the finish.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"

namespace truck {

class SceneNode;

class kargosistem : public GameScript {
 public:
  int kargosayisi = 0;     // pieces at which the scene is complete
  Link<SceneNode> finish;  // shown once the count reaches kargosayisi

  void start() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;

  // Starts the shared count again from 0 (for the user interface).
  void sil();

  int count() const { return sayi; }

  void describe(Describer& d) override;

 private:
  int sayi = 0;  // this zone's copy of the shared count, read every frame
};

}  // namespace truck
