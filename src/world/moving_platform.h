// A physics platform that shuttles in a straight line between a start and
// an end point at a steady speed, waiting a set time at each end. Runs on
// physics steps.
#pragma once
#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/media/mesh_renderer.h"
#include "platform/scene/placement_cache.h"
#include "platform/scene/scene_node.h"

namespace truck {

class MovingPlatform : public GameScript {
 public:
  MeshShape platformMesh = MeshShape::Box;  // the platform's shape, for the editing aid only
  Link<SceneNode> platform;                 // the moving node; its rigid body is moved
  Link<SceneNode> startPos;
  Link<SceneNode> endPos;
  float platformSpeed = 0.f;   // world units per second
  float timerDown = 0.f;       // wait left at the current end; the scene's value is the wait
  bool isMoved = false;        // travelling (else waiting)
  float timerDownConst = 0.f;  // the wait, copied from timerDown when created
  Vec3 direction{0.f};         // unit vector of travel, fixed at each turnaround
  Link<SceneNode> destination;  // startPos or endPos: the end now travelled to

  // Heads for a point: aims once from where the platform stands now.
  void setDestination(Link<SceneNode> to);

  void awake() override;
  void fixedUpdate() override;
  void describe(Describer& d) override;

 private:
  // Read every step; the ends never move and the platform only while travelling.
  KnownPosition platformAt_, destinationAt_;
};

}  // namespace truck
