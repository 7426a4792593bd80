// The career's on-screen goal marker: an icon with a distance text drawn
// over the goal's screen point while the goal is in front of the camera.
// The depot scanner sets the goal (hedef).
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class Image;
class TextLabel;
class Camera;

class Waypoint : public GameScript {
 public:
  Link<SceneNode> player;  // the truck
  Link<SceneNode> hedef;   // the goal; empty until the depot scanner sets it
  Link<Camera> cam;        // the view the goal is projected through
  float nekadar = 0.f;     // kept for scenes that carry it; the marker does not read it
  float dist = 0.f;        // last distance from player to hedef, world units

  // Measures dist and writes the distance text ("8.5m").
  void uzaklikal();
  // Hides the marker while the goal is level with or behind the camera,
  // else shows it over the goal's screen point.
  void CheckOnScreen();
  // Enables or disables the icon and the text; the node stays active.
  void ToggleUI(bool on);

  Image* icon() const { return iconImg.get(); }
  TextLabel* distanceText() const { return uzakText.get(); }

  void start() override;
  void update() override;
  void describe(Describer& d) override;

 private:
  Link<Image> iconImg;       // the image on this node, found at start
  Link<TextLabel> uzakText;  // the first text on this node or below, found at start
};

}  // namespace truck
