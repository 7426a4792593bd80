// The menu's orbit camera: a one-finger drag swings it around its target,
// the scroll wheel zooms, and it glides towards the wanted angles and
// distance by the frame time. The pitch is held between two limits.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/input/input.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class MenuCameraX : public GameScript {
 public:
  Link<SceneNode> target;        // what is orbited; empty: the camera stays put
  float zoomMultiplier = 8.f;    // distance per unit of the scroll wheel
  float xSpeed = 120.f;          // yaw gain of a drag
  float ySpeed = 120.f;          // pitch gain of a drag
  float yMinLimit = -20.f;       // lowest pitch
  float yMaxLimit = 80.f;        // highest pitch
  float distanceMin = 0.5f;
  float distanceMax = 15.f;
  bool canOrbit = false;         // dragging may turn the orbit (the pointer is over the orbit area)
  float distance = 5.f;          // current orbit distance
  float x = 0.f;                 // current yaw
  float y = 0.f;                 // current pitch
  float velX = 0.f;              // wanted yaw
  float velY = 0.f;              // wanted pitch

  // The wanted yaw and pitch; the camera glides there.
  void SetValues(float xVal, float yVal);
  // The same from a scene event, as [yaw, pitch].
  void SetValuesPair(Vec2 values) { SetValues(values.x, values.y); }
  void MouseOverOrbitArea(bool isOver);
  // Brings an angle past -360 or 360 back by one turn, then clamps it.
  static float ClampAngle(float angle, float min, float max);

  void start() override;
  void update() override;
  // After every other frame step, so the target has already moved.
  void lateUpdate() override;
  void describe(Describer& d) override;

 private:
  float newDistance = 0.f;       // wanted orbit distance
  bool orbit = false;            // exactly one finger is on the screen this frame
  bool allowTouchOrbit = false;  // touch input drives the orbit
  Touch touch;                   // the last moving touch read
};

}  // namespace truck
