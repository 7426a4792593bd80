// Graphics quality: the platform's ordered list of named levels, the one in
// force and what each asks of the renderer. The front end reads the level;
// the menu steps it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/runtime.h"

namespace truck {

// What a quality level asks of the renderer.
struct RenderQuality {
  float renderScale = 1.f;      // the 3D views' pixels per window pixel, each way
  int shadowMapSize = 0;        // texels a side of the sun's shadow map; 0: no shadows
  float shadowDistance = 0.f;   // metres ahead of the camera that shadows reach
  float viewDistance = 1000.f;  // metres: nothing farther is drawn, fog is full there
  int antiAliasing = 0;         // samples a pixel; 0 or 1: none
  int grid = 2;                 // ground grid: 0 none, 1 the 10 m lines, 2 also the 2 m lines
};

class QualitySettings : public Service {
 public:
  QualitySettings();

  // The runtime's quality settings, made with the defaults on first use.
  static QualitySettings& of(Runtime& rt);

  const std::vector<std::string>& names() const { return names_; }
  int levelCount() const { return static_cast<int>(names_.size()); }
  int level() const { return level_; }
  // The name of a level, "" outside the list.
  std::string name(int level) const;
  std::string currentName() const { return name(level_); }
  // The level a name (in any case) or a number from 0 stands for; -1 for none.
  int levelNamed(std::string_view text) const;
  // What a level asks of the renderer: the six default levels from the
  // lowest to the highest, another list spread over them by position.
  RenderQuality render(int level) const;
  RenderQuality render() const { return render(level_); }

  // Clamped to the list.
  void setLevel(int level);
  // One step up or down, stopping at either end: the player's choice.
  void increaseLevel() { choose(level_ + 1); }
  void decreaseLevel() { choose(level_ - 1); }
  // The level the player last stepped to, or was restored from their
  // settings: a scene that sets the level for itself does not change it.
  int chosenLevel() const { return chosen_; }
  // The player's level, as kept between runs.
  void restoreChosen(int level);
  // A new list; the level is clamped into it. An empty list keeps the old one.
  void setLevels(std::vector<std::string> names, int level);

 private:
  void choose(int level);
  std::vector<std::string> names_;
  int level_ = 0, chosen_ = 0;
};

}  // namespace truck
