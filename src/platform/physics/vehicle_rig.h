// The truck's drive: engine with automatic gears, brakes and steering from
// the "Vertical", "Horizontal" and "Handbrake" input axes, acting on the
// wheels of its body. Burns fuel in proportion to the drive it gives and
// gives none on an empty tank. A coupled trailer hands over its wheels as
// extra rear wheels, which then brake with the truck's and are drawn by it.
#pragma once
#include <vector>

#include "platform/scene/component.h"
#include "platform/core/link.h"

namespace truck {

class PhysicsWorld;
class RigidBody;
class Scene;
class SceneNode;
class WheelCollider;

class VehicleRig : public Component {
 public:
  float fuel = 100.f;              // tank level, nominally 0..100
  float maxEngineForce = 20000.f;  // newtons at the wheels in first gear
  float maxSteer = 30.f;           // degrees at full lock
  float fuelPerSecond = 0.5f;      // tank units a second at full throttle
  float topSpeed = 90.f;           // km/h; no drive beyond it
  float maxBrakeForce = 40000.f;   // newtons, all wheels together
  float maxReverseSpeed = 20.f;    // km/h
  std::vector<float> gearRatios{3.5f, 2.5f, 1.8f, 1.35f, 1.f};  // forward gears, first first
  bool lightsOn = false;           // headlights

  // Its own wheels (empty: every wheel of its body, in scene order); those
  // ahead of the body's origin steer, the others drive.
  std::vector<Link<WheelCollider>> wheels;
  std::vector<Link<SceneNode>> wheelModels;  // drawn wheels, by index of wheels

  // A coupled trailer's wheels: drawn models and colliders, by index.
  void setExtraRearWheels(std::vector<Link<SceneNode>> models, std::vector<Link<WheelCollider>> colliders);
  void clearExtraRearWheels();
  size_t extraRearWheelCount() const { return extraColliders_.size(); }
  const std::vector<Link<WheelCollider>>& extraRearWheels() const { return extraColliders_; }

  // The vehicle the player drives in a scene: its first rig on an active
  // node and enabled; null without one.
  static VehicleRig* driven(const Scene& scene);

  // As of the last physics step.
  float speed() const { return speed_; }  // km/h along its forward axis
  int gear() const { return gear_; }      // 1.. forward, -1 reverse, 0 none
  float engineRpm() const { return rpm_; }
  float drive() const { return drive_; }  // engine use, 0..1
  bool braking() const { return braking_; }
  bool reversing() const { return gear_ < 0; }
  // Its body moves by physics on wheels, so the input drives it (a
  // showroom truck on a kinematic body does not).
  bool drivable() const { return drivable_; }

  // The body it drives: on its node or a parent.
  RigidBody* body() const;

  void onEnable() override;
  void onDisable() override;
  void onSceneChanged(Scene& from) override;
  void describe(Describer& d) override;

 private:
  friend class PhysicsWorld;
  // Reads the input and sets its wheels for the coming step of dt seconds;
  // bodyWheels are those of its body b, for when wheels names none.
  void control(float dt, RigidBody* b, const std::vector<WheelCollider*>& bodyWheels);
  // Places the drawn wheels after a step.
  void placeWheelModels();

  PhysicsWorld* world_ = nullptr;
  std::vector<WheelCollider*> own_, front_, rear_;  // as of the last control
  std::vector<Link<SceneNode>> extraModels_;
  std::vector<Link<WheelCollider>> extraColliders_;
  float speed_ = 0.f, rpm_ = 0.f, drive_ = 0.f;
  int gear_ = 0;
  bool braking_ = false, drivable_ = false;
};

}  // namespace truck
