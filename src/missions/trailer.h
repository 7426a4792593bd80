// A mission-mode trailer: its wheels, lights and trailer behaviour switch
// on when it is coupled, and it keeps the truck it is coupled to.
#pragma once
#include <vector>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"
#include "platform/scene/scene_node.h"

namespace truck {

class Joint;
class Truck;
class TrailerBehaviour;
class VehicleLight;
class WheelCollider;

class Trailer : public GameScript {
 public:
  Link<Joint> joint;                     // on the trailer's body; connected on coupling
  std::vector<Link<SceneNode>> wheels;   // wheel models, handed to the truck's rig
  std::vector<Link<WheelCollider>> colliders;  // the wheels for the physics
  Link<Truck> connectedTruck;            // empty until coupled

  // Switch the wheel colliders, then the lights, then the trailer behaviour.
  void Enable();
  void Disable();

  // Finds the lights and the trailer behaviour on its node and below.
  void awake() override;
  void describe(Describer& d) override;

  const std::vector<Link<VehicleLight>>& lights() const { return lights_; }
  TrailerBehaviour* behaviour() const { return trailer_.get(); }

 private:
  void setSwitched(bool on);
  Link<TrailerBehaviour> trailer_;
  std::vector<Link<VehicleLight>> lights_;
};

}  // namespace truck
