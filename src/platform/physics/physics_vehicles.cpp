// Wheels and vehicles, the rigs' and trailers' controls, and the joints
// between bodies.
#include "platform/physics/physics_world_impl.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <cmath>

#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/trailer_behaviour.h"
#include "platform/physics/vehicle_rig.h"
#include "platform/physics/wheel_collider.h"
#include "platform/physics/wheel_raycaster.h"
#include "platform/physics/wheel_vehicle.h"

namespace truck {

using namespace physics_detail;

// Any earlier vehicle must have gone through dropVehicle first: assigning over b.vehicle would
// free an action the world still points to, and would list the body twice. A body that cannot
// drive gets index -1 on its wheels, which controlVehicles and writeWheels skip.
void PhysicsWorld::Impl::buildVehicle(BodyState& b) {
  b.wheelsDirty = false;
  if (b.wheels.empty() || !b.rb || b.kinematic) {
    for (WheelState* w : b.wheels) w->index = -1;
    return;
  }
  // The vehicle refers to the raycaster, so the body keeps both; moving the pointer leaves the
  // raycaster itself in place.
  auto raycaster = std::make_unique<WheelRaycaster>(*world, b);
  b.vehicle = std::make_unique<WheelVehicle>(b.rb.get(), *raycaster);
  b.raycaster = std::move(raycaster);
  b.vehicle->setCoordinateSystem(0, 1, 2);
  btTransform inv = bodyPose(b).inverse();
  for (WheelState* w : b.wheels) {
    WheelCollider& wc = *w->wheel;
    w->radius = wc.radius;
    w->suspension = std::max(wc.suspensionDistance, 0.01f);
    w->spring = wc.suspensionSpring;
    w->damper = wc.suspensionDamper;
    w->friction = wc.friction;
    w->connection = inv * toBt(wc.node().transform().position());
    btRaycastVehicle::btVehicleTuning t;
    t.m_suspensionStiffness = w->spring;
    t.m_suspensionCompression = w->damper;
    t.m_suspensionDamping = w->damper;
    // Bullet wants this one in centimetres: a suspension of 0.3 becomes 30.
    t.m_maxSuspensionTravelCm = w->suspension * 100.f;
    t.m_frictionSlip = w->friction;
    // The springs work per kilogram of body: a heavy truck needs no cap.
    t.m_maxSuspensionForce = 1e12f;
    // Z is forward here, so a wheel ahead of the body's origin is a front one; exactly at zero it
    // counts as rear.
    bool front = w->connection.z() > 0;
    btWheelInfo& info = b.vehicle->addWheel(w->connection, btVector3(0, -1, 0), btVector3(-1, 0, 0), w->suspension,
                                            w->radius, t, front);
    info.m_rollInfluence = 0.1f;
    w->index = b.vehicle->getNumWheels() - 1;
  }
  world->addAction(b.vehicle.get());
  vehicles.push_back(&b);
  activation(b);
}

// The world holds a plain pointer to the vehicle, so it is taken out before it is freed, and the
// raycaster goes last because the vehicle refers to it.
void PhysicsWorld::Impl::dropVehicle(BodyState& b) {
  if (!b.vehicle) return;
  world->removeAction(b.vehicle.get());
  eraseValue(vehicles, &b);
  b.vehicle.reset();
  b.raycaster.reset();
  for (WheelState* w : b.wheels) w->index = -1;
  if (b.rb && !b.dead) activation(b);
}

void PhysicsWorld::Impl::dropJoint(JointState& js) {
  if (!js.constraint) return;
  world->removeConstraint(js.constraint.get());
  js.constraint.reset();
  if (js.a && js.b) {
    eraseValue(js.a->linked, js.b);
    eraseValue(js.b->linked, js.a);
  }
  js.a = js.b = nullptr;
}

// Needs two different bodies, both in the world; otherwise it returns with no constraint made and
// a and b untouched. An earlier constraint has to be dropped first, since the world would keep a
// pointer to the freed one.
void PhysicsWorld::Impl::buildJoint(JointState& js) {
  woken = true;
  Joint& j = *js.joint;
  BodyState* a = resolveOwner(j.node());
  BodyState* b = jointTarget(j);
  if (!a || !b || a == b || !a->inWorld || !b->inWorld) return;
  // The anchor is held where both bodies are now.
  btVector3 anchorWorld = toBt(j.node().transform().transformPoint(j.anchor));
  btTransform frameWorld(toBt(j.node().transform().rotation()), anchorWorld);
  // The same world frame seen from each body, so the joint starts with no error to correct.
  // Unturned bodies at z 0 and -8 with the anchor at -3 get frames at z -3 and 5.
  btTransform frameA = a->rb->getWorldTransform().inverse() * frameWorld;
  btTransform frameB = b->rb->getWorldTransform().inverse() * frameWorld;
  // Yaw first: a towed trailer turns freely about its vertical axis.
  auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->rb, *b->rb, frameA, frameB, RO_YXZ);
  c->setLinearLowerLimit(btVector3(0, 0, 0));
  c->setLinearUpperLimit(btVector3(0, 0, 0));
  btVector3 lo, hi;
  // A negative limit means free, which Bullet reads from a lower bound above the upper one. A
  // limit of 120 gives 85 degrees either way on axis 0 but 120 on the others, and zero locks the
  // axis.
  for (int i = 0; i < 3; ++i) {
    float lim = j.angularLimit[i];
    if (lim < 0) {
      // The middle axis of the rotation order cannot turn past 90 degrees.
      if (i == 0) {
        lo[i] = -85.f * kDeg2Rad;
        hi[i] = 85.f * kDeg2Rad;
      } else {
        lo[i] = 1.f;
        hi[i] = -1.f;
      }
    } else {
      float r = std::min(lim, i == 0 ? 85.f : 180.f) * kDeg2Rad;
      lo[i] = -r;
      hi[i] = r;
    }
  }
  c->setAngularLowerLimit(lo);
  c->setAngularUpperLimit(hi);
  // True stops the two joined bodies from colliding with each other.
  world->addConstraint(c.get(), true);
  js.constraint = std::move(c);
  js.a = a;
  js.b = b;
  js.anchor = j.anchor;
  js.limit = j.angularLimit;
  a->linked.push_back(b);
  b->linked.push_back(a);
  a->rb->activate(true);
  b->rb->activate(true);
}

// The wheels of a body in joining order.
const std::vector<WheelCollider*>& PhysicsWorld::Impl::wheelsOf(const BodyState* b) {
  // One shared list, refilled by each call: the result holds only until the next call, and is
  // empty for no body.
  wheelScratch.clear();
  if (b)
    for (WheelState* w : b->wheels) wheelScratch.push_back(w->wheel);
  return wheelScratch;
}

void PhysicsWorld::Impl::controlVehicles(float dt) {
  for (size_t i = 0; i < trailers.size(); ++i) {
    BodyState* b = resolveOwner(trailers[i]->node());
    trailers[i]->control(b ? b->body : nullptr, wheelsOf(b));
  }
  for (size_t i = 0; i < rigs.size(); ++i) {
    BodyState* b = resolveOwner(rigs[i]->node());
    rigs[i]->control(dt, b ? b->body : nullptr, wheelsOf(b));
  }
  // Read after every control call, so what those set on a wheel reaches Bullet in this same step.
  for (BodyState* b : vehicles)
    for (WheelState* w : b->wheels) {
      if (w->index < 0) continue;
      WheelCollider& wc = *w->wheel;
      b->vehicle->applyEngineForce(wc.motorForce, w->index);
      // Bullet brakes with an impulse per step.
      b->vehicle->setBrake(std::max(wc.brakeForce, 0.f) * dt, w->index);
      b->vehicle->setSteeringValue(wc.steerAngle * kDeg2Rad, w->index);
    }
}

// What the step did to each wheel, for the wheels' readers and models.
void PhysicsWorld::Impl::writeWheels(float dt) {
  for (BodyState* b : vehicles) {
    const btTransform& chassis = b->rb->getWorldTransform();
    Quat turn = fromBt(chassis.getRotation());
    for (WheelState* w : b->wheels) {
      if (w->index < 0) continue;
      const btWheelInfo& info = b->vehicle->getWheelInfo(w->index);
      WheelCollider& wc = *w->wheel;
      wc.grounded_ = info.m_raycastInfo.m_isInContact;
      // The step's turn in radians, made into turns per minute without its sign: 0.2 over 0.02
      // seconds is 10 radians a second, about 95.5 rpm.
      wc.rpm_ = dt > 0 ? std::fabs(info.m_deltaRotation) / dt * 60.f / (2.f * 3.14159265f) : 0.f;
      // Where the step left the hub, on the body as it is now.
      btVector3 hub = info.m_chassisConnectionPointCS + info.m_wheelDirectionCS * info.m_raycastInfo.m_suspensionLength;
      wc.wheelPosition_ = fromBt(chassis * hub);
      wc.bodyRotation_ = turn;
      wc.steer_ = info.m_steering;
      wc.spin_ = info.m_rotation;
    }
  }
}

}  // namespace truck
