/*
 * Turns the player's pedal, steering and handbrake into forces and angles on the wheels, and keeps
 * speed, gear, engine revs and fuel up to date. control() sorts the wheels into front and rear,
 * settles between driving and braking, picks a gear, burns fuel and then writes to the wheels.
 * placeWheelModels() pairs models by index with the wheel list control() last gathered, so it has
 * nothing of its own to place before that has run. Extra wheels are handed in from elsewhere and
 * only brake.
 */
#include "platform/physics/vehicle_rig.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_node.h"
#include "platform/physics/wheel_collider.h"

namespace truck {

namespace {
constexpr float kMsToKmh = 3.6f;
// Below this speed a pull on the other pedal is taken as the wish to go that way.
constexpr float kStandstillKmh = 1.f;
// Rolling resistance when neither driving nor braking, as a share of the brakes.
constexpr float kRollingShare = 0.01f;
constexpr float kIdleRpm = 800.f, kMaxRpm = 2600.f;
}  // namespace

VehicleRig* VehicleRig::driven(const Scene& scene) {
  // Asked every frame by the speedometer and the chase camera: the rigs are
  // gathered again only when the tree changes.
  thread_local SceneList<VehicleRig> rigs;
  // The list can hold rigs that are switched off, so each is checked on every call; the first
  // active one wins.
  for (VehicleRig* r : rigs.of(scene))
    if (r->node().activeInHierarchy() && r->isActiveAndEnabled()) return r;
  return nullptr;
}

void VehicleRig::setExtraRearWheels(std::vector<Link<SceneNode>> models, std::vector<Link<WheelCollider>> colliders) {
  extraModels_ = std::move(models);
  extraColliders_ = std::move(colliders);
}

void VehicleRig::clearExtraRearWheels() {
  extraModels_.clear();
  extraColliders_.clear();
}

RigidBody* VehicleRig::body() const { return node().getInParent<RigidBody>(); }

void VehicleRig::control(float dt, RigidBody* b, const std::vector<WheelCollider*>& bodyWheels) {
  own_.clear();
  front_.clear();
  rear_.clear();
  // One entry in wheels is enough to turn off the fallback to the body's wheels, even if that
  // entry is empty or disabled.
  if (!wheels.empty()) {
    for (auto& w : wheels)
      if (w && w->isActiveAndEnabled()) own_.push_back(w.get());
  } else {
    own_ = bodyWheels;
  }
  for (WheelCollider* w : own_) {
    const SceneNode& n = w->node();
    // Only z in the body's frame matters: above 0 is front, and 0 itself counts as rear. A direct
    // child already has its position in that frame; a deeper node is converted through world
    // space. Without a body, every wheel lands in the rear.
    Vec3 local = !b                    ? Vec3(0.f)
                 : n.parent() == &b->node() ? n.transform().localPosition()
                                            : b->transform().inverseTransformPoint(n.transform().position());
    (local.z > 0 ? front_ : rear_).push_back(w);
  }
  // If every wheel sits ahead of the body's origin, the front ones also take the rear's part,
  // since otherwise the motor force would reach no wheel.
  if (rear_.empty()) rear_ = front_;
  const std::vector<WheelCollider*>& own = own_;
  const std::vector<WheelCollider*>& front = front_;
  const std::vector<WheelCollider*>& rear = rear_;

  Vec3 fwd = transform().forward();
  // Signed speed along the rig's forward axis, so sideways sliding does not count: rolling back at
  // 10 units per second reads -36.
  speed_ = b ? glm::dot(b->velocity(), fwd) * kMsToKmh : 0.f;
  drive_ = 0;
  braking_ = false;
  bool canDrive = b && !b->isKinematic() && !own.empty();
  drivable_ = canDrive;
  if (!canDrive) {
    gear_ = 0;
    rpm_ = 0;
    return;
  }

  Input& in = runtime().input();
  float v = std::clamp(in.axis("Vertical"), -1.f, 1.f);
  float h = std::clamp(in.axis("Horizontal"), -1.f, 1.f);
  bool handbrake = in.axis("Handbrake") > 0.5f;

  // The pedal against the way it rolls brakes; at a standstill it drives.
  float drive = 0, brake = 0;
  // With the pedal fully forward, rolling at -5 km/h gives brake 1, while -0.5 km/h is within the
  // standstill margin and gives drive 1.
  if (v > 0) {
    if (speed_ < -kStandstillKmh) brake = v;
    else drive = v;
  } else if (v < 0) {
    if (speed_ > kStandstillKmh) brake = -v;
    else drive = v;
  }
  // At a limit the motor cuts out but nothing brakes hard; with drive and brake both zero, the
  // rolling resistance further down applies.
  if (drive > 0 && speed_ >= topSpeed) drive = 0;
  if (drive < 0 && -speed_ >= maxReverseSpeed) drive = 0;
  if (fuel <= 0) {
    fuel = 0;
    drive = 0;
  }

  float first = gearRatios.empty() ? 1.f : gearRatios.front();
  float ratio = first;
  // Reverse stays in while backing, at the speed limit or rolling back.
  bool backing = (v < 0 && brake == 0) || (v == 0 && speed_ < -kStandstillKmh);
  if (backing) {
    gear_ = -1;
  } else if (gearRatios.empty()) {
    gear_ = 1;
  } else {
    int n = static_cast<int>(gearRatios.size());
    float share = topSpeed > 0 ? std::max(speed_, 0.f) / topSpeed : 0.f;
    // Each gear covers an equal slice of topSpeed. With five ratios and a topSpeed of 100, 45 km/h
    // gives 2.25, so index 2 and third gear. The clamp keeps the last gear in at topSpeed and
    // beyond.
    int g = std::clamp(static_cast<int>(share * n), 0, n - 1);
    gear_ = g + 1;
    ratio = gearRatios[g];
  }
  // Scaled against first gear, so maxEngineForce is the pull in first: with ratios 4 and 2, second
  // gear pulls half as hard. Reverse uses the first ratio, and its negative drive turns the force
  // around.
  float force = maxEngineForce * drive * (first != 0 ? ratio / first : 1.f);
  drive_ = std::fabs(drive);
  // Use follows the pedal and not the speed. It comes after the cuts above, so coasting, braking
  // or sitting at the speed limit burns nothing.
  fuel = std::max(0.f, fuel - fuelPerSecond * drive_ * dt);

  float band = gearRatios.empty() || topSpeed <= 0 ? 1.f : topSpeed / gearRatios.size();
  // Revs climb through each gear's slice and drop at the next. With slices of 20 km/h, 55 km/h is
  // 15 into its slice, or 0.75, which gives 2150. Pressing the pedal at low speed lifts them by up
  // to 0.3 of the range.
  float within = std::fmod(std::fabs(speed_), band) / band;
  rpm_ = kIdleRpm + (kMaxRpm - kIdleRpm) * std::max(within, drive_ * 0.3f);

  size_t total = own.size() + extraColliders_.size();
  // The total is fixed and shared, so extra wheels lower the force on each wheel and do not add
  // braking.
  float perWheelBrake = total ? maxBrakeForce * brake / total : 0.f;
  if (brake == 0 && drive == 0) perWheelBrake = total ? maxBrakeForce * kRollingShare / total : 0.f;
  // Acts on the rear and extra wheels only; the minimum of 1 avoids dividing by zero when there
  // are none.
  float handbrakeForce = handbrake ? maxBrakeForce / std::max<size_t>(rear.size() + extraColliders_.size(), 1) : 0.f;
  braking_ = brake > 0 || handbrake;

  // Every wheel is reset before the front and rear passes add their part. A wheel in both lists
  // therefore ends up with steering, motor force and handbrake together.
  for (WheelCollider* w : own) {
    w->motorForce = 0;
    w->brakeForce = perWheelBrake;
    w->steerAngle = 0;
  }
  for (WheelCollider* w : front) w->steerAngle = maxSteer * h;
  for (WheelCollider* w : rear) {
    w->motorForce = force / rear.size();
    w->brakeForce += handbrakeForce;
  }
  for (auto& l : extraColliders_)
    if (WheelCollider* w = l.get()) {
      w->motorForce = 0;
      w->steerAngle = 0;
      w->brakeForce = perWheelBrake + handbrakeForce;
    }
}

void VehicleRig::placeWheelModels() {
  auto place = [](SceneNode* model, WheelCollider* w) {
    if (model && w && w->isActiveAndEnabled() && w->attachedBody())
      model->transform().setPositionAndRotation(w->wheelPosition(), w->wheelRotation());
  };
  // The shorter list sets the count, so surplus models stay where they are.
  for (size_t i = 0; i < wheelModels.size() && i < own_.size(); ++i) place(wheelModels[i].get(), own_[i]);
  for (size_t i = 0; i < extraModels_.size() && i < extraColliders_.size(); ++i)
    place(extraModels_[i].get(), extraColliders_[i].get());
}

void VehicleRig::onEnable() {
  world_ = &scene().system<PhysicsWorld>();
  world_->addRig(*this);
}

void VehicleRig::onDisable() {
  if (world_) world_->removeRig(*this);
  world_ = nullptr;
  // Otherwise refreshed by control(); without this, a rig switched off while braking would keep
  // its last pedal state.
  drive_ = 0;
  braking_ = false;
}

void VehicleRig::onSceneChanged(Scene&) {
  if (world_) world_->removeRig(*this);
  world_ = nullptr;
  if (isActiveAndEnabled()) onEnable();
}

void VehicleRig::describe(Describer& d) {
  d.field("fuel", fuel)
      .field("maxEngineForce", maxEngineForce)
      .field("maxSteer", maxSteer)
      .field("fuelPerSecond", fuelPerSecond)
      .field("topSpeed", topSpeed)
      .field("maxBrakeForce", maxBrakeForce)
      .field("maxReverseSpeed", maxReverseSpeed)
      .field("gearRatios", gearRatios)
      .field("lightsOn", lightsOn)
      .field("wheels", wheels)
      .field("wheelModels", wheelModels);
}

}  // namespace truck
