// The game's one scene loader: loads a scene by build index in the
// background behind a loading panel with a progress bar and a percentage.
// The first manager survives every load; later ones remove themselves.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_label.h"

namespace truck {

class LoadingManager : public GameScript {
 public:
  static Link<LoadingManager> instance;  // the live manager; empty before the first

  Link<Slider> progress;         // the bar, 0..1
  Link<TextLabel> progressText;  // "%42"
  Link<SceneNode> panel;         // shown only while a load runs

  // Starts _LoadSceneIE(index) and returns at once.
  void LoadScene(int index);
  // The loading routine: shows the panel, polls the load once a frame and
  // hides the panel once the new scene is active.
  TimedRoutine _LoadSceneIE(int index);
  // Shows a reported progress: 0.9 reads as a full bar and "%100"; the
  // percentage rounds halves to even and is not clamped.
  void showProgress(float reported);

  void awake() override;
  void describe(Describer& d) override;
};

}  // namespace truck
