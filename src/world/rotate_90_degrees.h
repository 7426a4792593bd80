// A quarter-turn viewer: a drag on its node or the Q and E keys turn the
// shown object 90 degrees about its vertical axis, a fixed step per frame,
// while a separate camera follows behind it with smoothing.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class Rotate90Degrees : public GameScript {
 public:
  float distance = 20.f;           // wanted distance of the camera behind the target
  float height = 5.f;              // wanted height above the target
  float heightDamping = 2.f;       // height smoothing rate per second
  float lookAtHeight = 0.f;        // height above the target's origin looked at
  float rotationSnapTime = 0.3f;   // smoothing time of the camera's heading
  float distanceSnapTime = 0.f;    // smoothing time of the camera's distance
  float distanceMultiplier = 0.f;  // carried by scenes; unused
  Link<SceneNode> targetObject;    // turned and followed
  Link<SceneNode> _camera;         // the camera node moved
  float rotationAmount = 1.f;      // degrees turned per frame; must divide 90

  // One frame's step of a turn in progress.
  void Rotate();
  // A drag that begins on this node: leftward queues a further quarter turn
  // one way, otherwise the turn left becomes a quarter turn the other way.
  void OnBeginDrag(Vec2 dragDelta);

  float remainingTurn() const { return targetAngle; }
  bool turning() const { return _swipe; }

  void awake() override;
  void update() override;
  // The follow, after every other frame step.
  void lateUpdate() override;
  void describe(Describer& d) override;

 private:
  Vec3 lookAtVector{0.f};  // (0, lookAtHeight, 0), fixed when created
  float usedDistance = 0.f;
  float wantedRotationAngle = 0.f, wantedHeight = 0.f, currentRotationAngle = 0.f, currentHeight = 0.f;
  Vec3 wantedPosition{0.f};
  float yVelocity = 0.f, zVelocity = 0.f;  // spring velocities of heading and distance
  float targetAngle = 0.f;                 // degrees of turn still to make
  bool _swipe = false;                     // a turn is in progress
};

}  // namespace truck
