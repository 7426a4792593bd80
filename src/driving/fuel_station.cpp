/*
 * Each physics step, a body inside the trigger leads to pump, which adds fuel to the target's tank
 * and lets the charge build up as a negative amount in money. Once that drops below kSettleBelow,
 * moneySave takes it from the stored total and starts again from zero. The target is the first rig
 * found and stays so until a body with a rig leaves.
 */
#include "driving/fuel_station.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

namespace {

constexpr float kStationFullTank = 100.f;
constexpr float kChargePerUnit = 4.f;
constexpr float kSettleBelow = -2.f;

// The node of the body a collider belongs to, or its own without a body.
SceneNode& bodyNode(const Collider& c) {
  RigidBody* body = c.attachedBody();
  return body ? body->node() : c.node();
}

}  // namespace

void FuelStation::onTriggerStay(Collider& other) {
  uint64_t step = runtime().fixedStepCount();
  if (step != servedStep_) {
    servedStep_ = step;
    servedThisStep_.clear();
  }
  SceneNode& body = bodyNode(other);
  if (std::find(servedThisStep_.begin(), servedThisStep_.end(), &body) != servedThisStep_.end()) return;
  servedThisStep_.push_back(&body);

  if (!targetVehicle) targetVehicle = body.getInParent<VehicleRig>();
  pump();
}

void FuelStation::pump() {
  VehicleRig* rig = targetVehicle.get();
  PrefStore& store = runtime().store();
  // The tank is tested before pouring, so the last step may end slightly above 100.
  if (!rig || rig->fuel >= kStationFullTank || store.getInt(keys::kTotalMoney) < 1) return;
  float poured = refillSpeed * runtime().fixedDeltaTime();
  rig->fuel += poured;
  money -= kChargePerUnit * poured;
  if (money < kSettleBelow) moneySave();
}

void FuelStation::moneySave() {
  // Whole units only: the fraction below the whole number is let go.
  PrefStore& store = runtime().store();
  // A charge of -2.08 truncates to -2, so 4 leaves the stored total.
  store.setInt(keys::kTotalMoney, store.getInt(keys::kTotalMoney) + 2 * static_cast<int>(std::trunc(money)));
  money = 0.f;
}

void FuelStation::onTriggerExit(Collider& other) {
  // Whatever is still owed stays in money and counts towards the next settlement.
  if (bodyNode(other).getInParent<VehicleRig>()) targetVehicle.reset();
}

void FuelStation::describe(Describer& d) {
  d.field("targetVehicle", targetVehicle)
      .field("refillSpeed", refillSpeed)
      .field("money", money)
      .call("moneySave", &FuelStation::moneySave);
}

}  // namespace truck
