#include "platform/physics/wheel_vehicle.h"

#include "platform/physics/wheel_raycaster.h"

#include <algorithm>

#include "platform/physics/wheel_lanes.h"

// Every sum below is Bullet's own (btRaycastVehicle.cpp), term for term and
// in its order, so that a step gives the very same floats; its vector sums
// go four floats at a time, lane for lane the same (wheel_lanes.h).

namespace truck {

namespace wheel_vehicle_detail {
namespace {

using namespace lanes;

// The ground under a wheel is always Bullet's fixed body (rayCast says so):
// no mass, no turning, standing still. Its terms in Bullet's sums are zeros
// added to a positive figure, or taken from a velocity, which leaves the
// figure as it was; they are left out.

// The chassis while the wheels push it: its velocities are kept here between
// the impulses of a round and written back at its end (an impulse changes
// nothing else of it).
struct Chassis {
  btRigidBody& rb;
  F4 centre, lin, ang, linFactor, angFactor, invDiagLocal, invMassV;
  btScalar invMass;
  F4 inertiaRows[3], inertiaColumns[3], basisRows[3];

  explicit Chassis(btRigidBody& b) : rb(b) {
    centre = load(b.getCenterOfMassPosition());
    lin = load(b.getLinearVelocity());
    ang = load(b.getAngularVelocity());
    linFactor = load(b.getLinearFactor());
    angFactor = load(b.getAngularFactor());
    invDiagLocal = load(b.getInvInertiaDiagLocal());
    invMass = b.getInvMass();
    invMassV = splat(invMass);
    const btMatrix3x3& inertia = b.getInvInertiaTensorWorld();
    const btMatrix3x3& basis = b.getCenterOfMassTransform().getBasis();
    for (int i = 0; i < 3; ++i) {
      inertiaRows[i] = load(inertia[i]);
      inertiaColumns[i] = make(inertia[0][i], inertia[1][i], inertia[2][i]);
      basisRows[i] = load(basis[i]);
    }
  }
  // btRigidBody::getVelocityInLocalPoint.
  F4 velocityAt(F4 rel) const { return add(lin, cross(ang, rel)); }
  // btRigidBody::applyImpulse (its angular factor, a vector, always tests
  // true there).
  void push(F4 impulse, F4 rel) {
    if (invMass == btScalar(0.)) return;
    F4 scaled = mul(impulse, linFactor);
    lin = add(lin, mul(scaled, invMassV));
    ang = add(ang, mul(combine(inertiaColumns, cross(rel, scaled)), angFactor));
  }
  void write() const {
    writeXyz(rb.getLinearVelocity(), lin);
    writeXyz(rb.getAngularVelocity(), ang);
  }
};

// The impulse that stops a wheel rolling, shared by the wheels down
// (Bullet's btWheelContactPoint and calcRollingFriction), from the contact
// relative to the chassis' centre and the chassis' velocity there.
btScalar rollingFriction(const Chassis& chassis, F4 relPos1, F4 vel, F4 dir, btScalar maxImpulse,
                         int wheelsOnGround) {
  // Bullet's computeImpulseDenominator.
  F4 c0 = cross(relPos1, dir);
  F4 vec = cross(combine(chassis.inertiaRows, c0), relPos1);
  btScalar denom0 = chassis.invMass + dot(dir, vec);
  btScalar relaxation = 1.f;
  btScalar jacDiagABInv = relaxation / denom0;
  btScalar vrel = dot(dir, vel);
  btScalar j1 = -vrel * jacDiagABInv / btScalar(wheelsOnGround);
  btSetMin(j1, maxImpulse);
  btSetMax(j1, -maxImpulse);
  return j1;
}

// The sideways impulse at a wheel (Bullet's resolveSingleBilateral), from
// the same.
btScalar sideImpulse(const Chassis& chassis, F4 relPos1, F4 vel, F4 normal) {
  btScalar normalLenSqr = dot(normal, normal);
  if (normalLenSqr > btScalar(1.1)) return btScalar(0.);
  // The diagonal of Bullet's jacobian entry: the chassis' basis, transposed,
  // times the offset across the normal.
  F4 aJ = combine(chassis.basisRows, cross(relPos1, normal));
  F4 minvJt = mul(chassis.invDiagLocal, aJ);
  btScalar jacDiagAB = chassis.invMass + dot(minvJt, aJ);
  btScalar jacDiagABInv = btScalar(1.) / jacDiagAB;
  btScalar relVel = dot(normal, vel);
  btScalar contactDamping = btScalar(0.2);
  return -contactDamping * relVel * jacDiagABInv;
}

}  // namespace
}  // namespace wheel_vehicle_detail

WheelVehicle::WheelVehicle(btRigidBody* chassis, WheelRaycaster& raycaster)
    : btRaycastVehicle(btVehicleTuning(), chassis, &raycaster), raycaster_(raycaster) {}

namespace wheel_vehicle_detail {
namespace {

// Bullet's btMatrix3x3(btQuaternion(axis, angle)), term for term, kept by
// its columns; the quaternion's fourth figure is not worked out.
struct Turn {
  F4 column[3];
};

Turn turnAbout(const btVector3& axis, btScalar angle) {
  btScalar d = btSqrt(axis.x() * axis.x() + axis.y() * axis.y() + axis.z() * axis.z());
  btScalar half = angle * btScalar(0.5);
  btScalar s = btSin(half) / d;
  btScalar x = axis.x() * s, y = axis.y() * s, z = axis.z() * s, w = btCos(half);
  btScalar s2 = btScalar(2.0) / (x * x + y * y + z * z + w * w);
  btScalar xs = x * s2, ys = y * s2, zs = z * s2;
  btScalar wx = w * xs, wy = w * ys, wz = w * zs;
  btScalar xx = x * xs, xy = x * ys, xz = x * zs;
  btScalar yy = y * ys, yz = y * zs, zz = z * zs;
  // Bullet's rows: (1 - (yy + zz), xy - wz, xz + wy), (xy + wz, 1 - (xx + zz),
  // yz - wx), (xz - wy, yz + wx, 1 - (xx + yy)).
  return {{make(btScalar(1.0) - (yy + zz), xy + wz, xz - wy), make(xy - wz, btScalar(1.0) - (xx + zz), yz + wx),
           make(xz + wy, yz - wx, btScalar(1.0) - (xx + yy))}};
}

// Whether a column holds a zero (of either sign).
bool holdsZero(F4 column) { return zeros(column) != 0; }

}  // namespace
}  // namespace wheel_vehicle_detail

btVector3 WheelVehicle::axleOf(const btWheelInfo& wheel, int) {
  using namespace wheel_vehicle_detail;
  const btVector3& right = wheel.m_raycastInfo.m_wheelAxleWS;
  const Turn roll = turnAbout(right, -wheel.m_rotation);
  // Unsteered, Bullet's steering matrix is the identity but for the signs
  // of its zeros (the sine of a zero angle is a zero, its cosine 1), and
  // those leave every entry of the product that is not itself a zero as it
  // was: the product is the rolling matrix, when that holds no zero.
  bool plain = wheel.m_steering == 0 && !holdsZero(roll.column[0]) && !holdsZero(roll.column[1]) &&
               !holdsZero(roll.column[2]);
  Turn turned;
  const Turn* t = &roll;
  if (!plain) {
    // Bullet's steering matrix times the rolling one: entry (i, j) is
    // roll[0][j] * steer[i][0] + roll[1][j] * steer[i][1] + roll[2][j] * steer[i][2].
    const Turn steer = turnAbout(-wheel.m_raycastInfo.m_wheelDirectionWS, wheel.m_steering);
    for (int j = 0; j < 3; ++j) turned.column[j] = combine(steer.column, roll.column[j]);
    t = &turned;
  }
  // The wheel's basis is that times a matrix whose right axis' column is
  // the negated axle; a column of a product reads the same column of its
  // right factor only, so the others (zeros) are left out. Entry i is
  // (-right[0]) * t[i][0] + (-right[1]) * t[i][1] + (-right[2]) * t[i][2],
  // negated.
  return vec(neg(combine(t->column, neg(load(right)))));
}

namespace wheel_vehicle_detail {
namespace {

// Bullet's rayCast, in two halves: the wheel placed on the chassis (all
// wheels first, for the box their rays lie in), then its ray cast, with the
// ground body fetched once a step. The chassis' transform is given by the
// columns of its basis and its origin.
void placeWheel(btWheelInfo& wheel, const F4 (&basisColumns)[3], F4 origin) {
  btWheelInfo::RaycastInfo& ray = wheel.m_raycastInfo;
  ray.m_isInContact = false;
  ray.m_hardPointWS = vec(add(combine(basisColumns, load(wheel.m_chassisConnectionPointCS)), origin));
  ray.m_wheelDirectionWS = vec(combine(basisColumns, load(wheel.m_wheelDirectionCS)));
  ray.m_wheelAxleWS = vec(combine(basisColumns, load(wheel.m_wheelAxleCS)));
}

}  // namespace
}  // namespace wheel_vehicle_detail

void WheelVehicle::castWheel(btWheelInfo& wheel, btRigidBody& ground) {
  using namespace wheel_vehicle_detail;
  btWheelInfo::RaycastInfo& ray = wheel.m_raycastInfo;
  const btScalar restLength = wheel.m_suspensionRestLength1;  // getSuspensionRestLength(), not inlined
  btScalar raylen = restLength + wheel.m_wheelsRadius;
  const F4 dir = load(ray.m_wheelDirectionWS);
  const btVector3& source = ray.m_hardPointWS;
  ray.m_contactPointWS = vec(add(load(source), mul(dir, splat(raylen))));
  const btVector3& target = ray.m_contactPointWS;
  btVehicleRaycaster::btVehicleRaycasterResult rayResults;
  void* object = raycaster_.castRay(source, target, rayResults);
  ray.m_groundObject = nullptr;
  if (!object) {
    // At rest, in the air.
    ray.m_suspensionLength = restLength;
    wheel.m_suspensionRelativeVelocity = btScalar(0.0);
    ray.m_contactNormalWS = -ray.m_wheelDirectionWS;
    wheel.m_clippedInvContactDotSuspension = btScalar(1.0);
    return;
  }
  btScalar param = rayResults.m_distFraction;
  ray.m_contactNormalWS = rayResults.m_hitNormalInWorld;
  ray.m_isInContact = true;
  ray.m_groundObject = &ground;
  btScalar hitDistance = param * raylen;
  ray.m_suspensionLength = hitDistance - wheel.m_wheelsRadius;
  btScalar minSuspensionLength = restLength - wheel.m_maxSuspensionTravelCm * btScalar(0.01);
  btScalar maxSuspensionLength = restLength + wheel.m_maxSuspensionTravelCm * btScalar(0.01);
  if (ray.m_suspensionLength < minSuspensionLength) ray.m_suspensionLength = minSuspensionLength;
  if (ray.m_suspensionLength > maxSuspensionLength) ray.m_suspensionLength = maxSuspensionLength;
  ray.m_contactPointWS = rayResults.m_hitPointInWorld;
  const F4 normal = load(ray.m_contactNormalWS);
  btScalar denominator = dot(normal, dir);
  const btRigidBody& chassis = *getRigidBody();
  F4 relpos = sub(load(ray.m_contactPointWS), load(chassis.getCenterOfMassPosition()));
  // btRigidBody::getVelocityInLocalPoint.
  F4 chassisVelocityAtContactPoint = add(load(chassis.getLinearVelocity()), cross(load(chassis.getAngularVelocity()), relpos));
  btScalar projVel = dot(normal, chassisVelocityAtContactPoint);
  if (denominator >= btScalar(-0.1)) {
    wheel.m_suspensionRelativeVelocity = btScalar(0.0);
    wheel.m_clippedInvContactDotSuspension = btScalar(1.0) / btScalar(0.1);
  } else {
    btScalar inv = btScalar(-1.) / denominator;
    wheel.m_suspensionRelativeVelocity = projVel * inv;
    wheel.m_clippedInvContactDotSuspension = inv;
  }
}

void WheelVehicle::updateVehicle(btScalar step) {
  using namespace wheel_vehicle_detail;
  // Bullet first places every wheel (updateWheelTransform); rayCast places
  // each again from the same chassis, and the friction reads the axle only.
  btRigidBody* chassis = getRigidBody();
  const int n = getNumWheels();
  const btTransform& chassisTrans = getChassisWorldTransform();
  const btMatrix3x3& basis = chassisTrans.getBasis();
  const F4 basisColumns[3] = {make(basis[0][0], basis[1][0], basis[2][0]), make(basis[0][1], basis[1][1], basis[2][1]),
                              make(basis[0][2], basis[1][2], basis[2][2])};
  const F4 origin = load(chassisTrans.getOrigin());
  // The box of the rays (only looked in, not worked with), as std::min and
  // std::max would take it.
  F4 lo = splat(BT_LARGE_FLOAT), hi = splat(-BT_LARGE_FLOAT);
  for (int i = 0; i < n; ++i) {
    btWheelInfo& wheel = m_wheelInfo[i];
    placeWheel(wheel, basisColumns, origin);
    const F4 from = load(wheel.m_raycastInfo.m_hardPointWS);
    const F4 to = add(from, mul(load(wheel.m_raycastInfo.m_wheelDirectionWS),
                                splat(wheel.m_suspensionRestLength1 + wheel.m_wheelsRadius)));
    lo = lesser(lesser(to, from), lo);
    hi = greater(greater(to, from), hi);
  }
  if (n) raycaster_.gather(vec(lo), vec(hi));
  btRigidBody& ground = getFixedBody();
  for (int i = 0; i < n; ++i) castWheel(m_wheelInfo[i], ground);
  raycaster_.forget();

  updateSuspension(step);

  {
    Chassis pushed(*chassis);
    for (int i = 0; i < n; ++i) {
      btWheelInfo& wheel = m_wheelInfo[i];
      btScalar suspensionForce = wheel.m_wheelsSuspensionForce;
      if (suspensionForce > wheel.m_maxSuspensionForce) suspensionForce = wheel.m_maxSuspensionForce;
      F4 impulse = mul(mul(load(wheel.m_raycastInfo.m_contactNormalWS), splat(suspensionForce)), splat(step));
      pushed.push(impulse, sub(load(wheel.m_raycastInfo.m_contactPointWS), pushed.centre));
    }
    pushed.write();
  }

  updateFriction(step);

  const int fwdAxis = getForwardAxis();
  const F4 chassisFwd = make(basis[0][fwdAxis], basis[1][fwdAxis], basis[2][fwdAxis]);
  const Chassis rolled(*chassis);
  for (int i = 0; i < n; ++i) {
    btWheelInfo& wheel = m_wheelInfo[i];
    if (wheel.m_raycastInfo.m_isInContact) {
      F4 vel = rolled.velocityAt(sub(load(wheel.m_raycastInfo.m_hardPointWS), rolled.centre));
      F4 normal = load(wheel.m_raycastInfo.m_contactNormalWS);
      btScalar proj = dot(chassisFwd, normal);
      F4 fwd = sub(chassisFwd, mul(normal, splat(proj)));
      btScalar proj2 = dot(fwd, vel);
      wheel.m_deltaRotation = (proj2 * step) / (wheel.m_wheelsRadius);
      wheel.m_rotation += wheel.m_deltaRotation;
    } else {
      wheel.m_rotation += wheel.m_deltaRotation;
    }
    wheel.m_deltaRotation *= btScalar(0.99);  // a wheel in the air slows
  }
}

void WheelVehicle::updateFriction(btScalar timeStep) {
  using namespace wheel_vehicle_detail;
  // The impulses that keep the wheels from sliding sideways. Bullet works
  // out the sideways and the rolling impulses in two rounds over the wheels,
  // and the contact's offset and velocity in each; nothing is applied until
  // both are done, so one round, with those worked out once, gives the same.
  const int numWheel = getNumWheels();
  if (!numWheel) return;
  Chassis chassis(*getRigidBody());
  forwardWS_.resize(numWheel);
  axle_.resize(numWheel);
  relPos_.resize(numWheel);
  forwardImpulse_.resize(numWheel);
  sideImpulse_.resize(numWheel);

  int numWheelsOnGround = 0;
  for (int i = 0; i < numWheel; ++i)
    if (m_wheelInfo[i].m_raycastInfo.m_groundObject) numWheelsOnGround++;

  btScalar sideFactor = btScalar(1.);
  btScalar fwdFactor = 0.5;
  bool sliding = false;
  for (int i = 0; i < numWheel; ++i) {
    btWheelInfo& wheelInfo = m_wheelInfo[i];
    sideImpulse_[i] = btScalar(0.);
    forwardImpulse_[i] = btScalar(0.);
    wheelInfo.m_skidInfo = btScalar(1.);
    if (!wheelInfo.m_raycastInfo.m_groundObject) continue;
    const F4 rel = sub(load(wheelInfo.m_raycastInfo.m_contactPointWS), chassis.centre);
    const F4 vel = chassis.velocityAt(rel);
    const F4 surfNormalWS = load(wheelInfo.m_raycastInfo.m_contactNormalWS);
    F4 axle = load(axleOf(wheelInfo, getRightAxis()));
    btScalar proj = dot(axle, surfNormalWS);
    axle = normalized(sub(axle, mul(surfNormalWS, splat(proj))));
    const F4 forward = normalized(cross(surfNormalWS, axle));
    keep(relPos_[i], rel);
    keep(axle_[i], axle);
    keep(forwardWS_[i], forward);
    sideImpulse_[i] = sideImpulse(chassis, rel, vel, axle);
    // (Bullet scales it by a stiffness of 1 here.)

    btScalar rolling;
    if (wheelInfo.m_engineForce != 0.f) {
      rolling = wheelInfo.m_engineForce * timeStep;
    } else {
      btScalar defaultRollingFrictionImpulse = 0.f;
      btScalar maxImpulse = wheelInfo.m_brake ? wheelInfo.m_brake : defaultRollingFrictionImpulse;
      rolling = rollingFriction(chassis, rel, vel, forward, maxImpulse, numWheelsOnGround);
    }
    btScalar maximp = wheelInfo.m_wheelsSuspensionForce * timeStep * wheelInfo.m_frictionSlip;
    btScalar maximpSide = maximp;
    btScalar maximpSquared = maximp * maximpSide;
    forwardImpulse_[i] = rolling;
    btScalar x = (forwardImpulse_[i]) * fwdFactor;
    btScalar y = (sideImpulse_[i]) * sideFactor;
    btScalar impulseSquared = (x * x + y * y);
    if (impulseSquared > maximpSquared) {
      sliding = true;
      btScalar factor = maximp / btSqrt(impulseSquared);
      wheelInfo.m_skidInfo *= factor;
    }
  }

  if (sliding)
    for (int wheel = 0; wheel < numWheel; ++wheel)
      if (sideImpulse_[wheel] != btScalar(0.) && m_wheelInfo[wheel].m_skidInfo < btScalar(1.)) {
        forwardImpulse_[wheel] *= m_wheelInfo[wheel].m_skidInfo;
        sideImpulse_[wheel] *= m_wheelInfo[wheel].m_skidInfo;
      }

  // Rolling influence about the chassis' own up, whichever way it faces.
  const btMatrix3x3& basis = getRigidBody()->getCenterOfMassTransform().getBasis();
  const int up = getUpAxis();
  const F4 vChassisWorldUp = make(basis[0][up], basis[1][up], basis[2][up]);
  for (int wheel = 0; wheel < numWheel; ++wheel) {
    // Impulses are only ever set for wheels on the ground, whose offset was
    // worked out above.
    btWheelInfo& wheelInfo = m_wheelInfo[wheel];
    if (forwardImpulse_[wheel] != btScalar(0.))
      chassis.push(mul(load(forwardWS_[wheel]), splat(forwardImpulse_[wheel])), load(relPos_[wheel]));
    if (sideImpulse_[wheel] != btScalar(0.)) {
      F4 rel_pos = load(relPos_[wheel]);
      F4 sideImp = mul(load(axle_[wheel]), splat(sideImpulse_[wheel]));
      rel_pos = sub(rel_pos,
                    mul(vChassisWorldUp, splat(dot(vChassisWorldUp, rel_pos) * (1.f - wheelInfo.m_rollInfluence))));
      chassis.push(sideImp, rel_pos);
      // The ground, Bullet's fixed body, takes nothing (no mass).
      auto* groundObject = static_cast<btRigidBody*>(wheelInfo.m_raycastInfo.m_groundObject);
      if (groundObject->getInvMass() != btScalar(0.)) {
        btVector3 rel_pos2 = wheelInfo.m_raycastInfo.m_contactPointWS - groundObject->getCenterOfMassPosition();
        groundObject->applyImpulse(-vec(sideImp), rel_pos2);
      }
    }
  }
  chassis.write();
}

}  // namespace truck
