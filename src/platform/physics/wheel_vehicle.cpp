#include "platform/physics/wheel_vehicle.h"

#include "platform/physics/wheel_raycaster.h"

#include <algorithm>

// Every sum below is Bullet's own (btRaycastVehicle.cpp), term for term and
// in its order, so that a step gives the very same floats.

namespace truck {

namespace {

// The ground under a wheel is always Bullet's fixed body (rayCast says so):
// no mass, no turning, standing still. Its terms in Bullet's sums are zeros
// added to a positive figure, or taken from a velocity, which leaves the
// figure as it was; they are left out.

// The impulse that stops a wheel rolling, shared by the wheels down
// (Bullet's btWheelContactPoint and calcRollingFriction), from the contact
// relative to the chassis' centre and the chassis' velocity there.
btScalar rollingFriction(const btRigidBody& chassis, const btVector3& relPos1, const btVector3& vel,
                         const btVector3& dir, btScalar maxImpulse, int wheelsOnGround) {
  // Bullet's computeImpulseDenominator.
  btVector3 c0 = relPos1.cross(dir);
  btVector3 vec = (c0 * chassis.getInvInertiaTensorWorld()).cross(relPos1);
  btScalar denom0 = chassis.getInvMass() + dir.dot(vec);
  btScalar relaxation = 1.f;
  btScalar jacDiagABInv = relaxation / denom0;
  btScalar vrel = dir.dot(vel);
  btScalar j1 = -vrel * jacDiagABInv / btScalar(wheelsOnGround);
  btSetMin(j1, maxImpulse);
  btSetMax(j1, -maxImpulse);
  return j1;
}

// The sideways impulse at a wheel (Bullet's resolveSingleBilateral), from
// the same.
btScalar sideImpulse(const btRigidBody& chassis, const btVector3& relPos1, const btVector3& vel,
                     const btVector3& normal) {
  btScalar normalLenSqr = normal.length2();
  if (normalLenSqr > btScalar(1.1)) return btScalar(0.);
  // The diagonal of Bullet's jacobian entry.
  btVector3 aJ = chassis.getCenterOfMassTransform().getBasis().transpose() * (relPos1.cross(normal));
  btVector3 minvJt = chassis.getInvInertiaDiagLocal() * aJ;
  btScalar jacDiagAB = chassis.getInvMass() + minvJt.dot(aJ);
  btScalar jacDiagABInv = btScalar(1.) / jacDiagAB;
  btScalar relVel = normal.dot(vel);
  btScalar contactDamping = btScalar(0.2);
  return -contactDamping * relVel * jacDiagABInv;
}

}  // namespace

WheelVehicle::WheelVehicle(btRigidBody* chassis, WheelRaycaster& raycaster)
    : btRaycastVehicle(btVehicleTuning(), chassis, &raycaster), raycaster_(raycaster) {}

namespace {

// Bullet's btMatrix3x3(btQuaternion(axis, angle)), term for term; the
// quaternion's fourth figure and the matrix' padding are not worked out.
struct Turn {
  btScalar m[3][3];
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
  return {{{btScalar(1.0) - (yy + zz), xy - wz, xz + wy},
           {xy + wz, btScalar(1.0) - (xx + zz), yz - wx},
           {xz - wy, yz + wx, btScalar(1.0) - (xx + yy)}}};
}

}  // namespace

btVector3 WheelVehicle::axleOf(const btWheelInfo& wheel, int) {
  const btVector3& right = wheel.m_raycastInfo.m_wheelAxleWS;
  const Turn roll = turnAbout(right, -wheel.m_rotation);
  // Unsteered, Bullet's steering matrix is the identity but for the signs
  // of its zeros (the sine of a zero angle is a zero, its cosine 1), and
  // those leave every entry of the product that is not itself a zero as it
  // was: the product is the rolling matrix, when that holds no zero.
  bool plain = wheel.m_steering == 0;
  for (int i = 0; i < 3 && plain; ++i) plain = roll.m[i][0] != 0 && roll.m[i][1] != 0 && roll.m[i][2] != 0;
  Turn turned;
  const Turn* t = &roll;
  if (!plain) {
    // Bullet's steering matrix times the rolling one.
    const Turn steer = turnAbout(-wheel.m_raycastInfo.m_wheelDirectionWS, wheel.m_steering);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        turned.m[i][j] = roll.m[0][j] * steer.m[i][0] + roll.m[1][j] * steer.m[i][1] + roll.m[2][j] * steer.m[i][2];
    t = &turned;
  }
  // The wheel's basis is that times a matrix whose right axis' column is
  // the negated axle; a column of a product reads the same column of its
  // right factor only, so the others (zeros) are left out.
  const btScalar b0 = -right.x(), b1 = -right.y(), b2 = -right.z();
  return btVector3(-(b0 * t->m[0][0] + b1 * t->m[0][1] + b2 * t->m[0][2]),
                   -(b0 * t->m[1][0] + b1 * t->m[1][1] + b2 * t->m[1][2]),
                   -(b0 * t->m[2][0] + b1 * t->m[2][1] + b2 * t->m[2][2]));
}

// Bullet's rayCast, in two halves: the wheel placed on the chassis (all
// wheels first, for the box their rays lie in), then its ray cast, with the
// ground body fetched once a step.
void WheelVehicle::placeWheel(btWheelInfo& wheel, const btTransform& chassisTrans) {
  btWheelInfo::RaycastInfo& ray = wheel.m_raycastInfo;
  ray.m_isInContact = false;
  ray.m_hardPointWS = chassisTrans(wheel.m_chassisConnectionPointCS);
  ray.m_wheelDirectionWS = chassisTrans.getBasis() * wheel.m_wheelDirectionCS;
  ray.m_wheelAxleWS = chassisTrans.getBasis() * wheel.m_wheelAxleCS;
}

void WheelVehicle::castWheel(btWheelInfo& wheel, btRigidBody& ground) {
  btWheelInfo::RaycastInfo& ray = wheel.m_raycastInfo;
  const btScalar restLength = wheel.m_suspensionRestLength1;  // getSuspensionRestLength(), not inlined
  btScalar raylen = restLength + wheel.m_wheelsRadius;
  btVector3 rayvector = ray.m_wheelDirectionWS * (raylen);
  const btVector3& source = ray.m_hardPointWS;
  ray.m_contactPointWS = source + rayvector;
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
  btScalar denominator = ray.m_contactNormalWS.dot(ray.m_wheelDirectionWS);
  btVector3 relpos = ray.m_contactPointWS - getRigidBody()->getCenterOfMassPosition();
  btVector3 chassisVelocityAtContactPoint = getRigidBody()->getVelocityInLocalPoint(relpos);
  btScalar projVel = ray.m_contactNormalWS.dot(chassisVelocityAtContactPoint);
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
  // Bullet first places every wheel (updateWheelTransform); rayCast places
  // each again from the same chassis, and the friction reads the axle only.
  btRigidBody* chassis = getRigidBody();
  const int n = getNumWheels();
  const btTransform& chassisTrans = getChassisWorldTransform();
  // The box of the rays is only looked in, not worked with: any order of
  // its minima and maxima does.
  btScalar lo[3] = {BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT}, hi[3] = {-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT};
  for (int i = 0; i < n; ++i) {
    btWheelInfo& wheel = m_wheelInfo[i];
    placeWheel(wheel, chassisTrans);
    const btVector3& from = wheel.m_raycastInfo.m_hardPointWS;
    btVector3 to = from + wheel.m_raycastInfo.m_wheelDirectionWS * (wheel.m_suspensionRestLength1 + wheel.m_wheelsRadius);
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], std::min(from[k], to[k]));
      hi[k] = std::max(hi[k], std::max(from[k], to[k]));
    }
  }
  if (n) raycaster_.gather(btVector3(lo[0], lo[1], lo[2]), btVector3(hi[0], hi[1], hi[2]));
  btRigidBody& ground = getFixedBody();
  for (int i = 0; i < n; ++i) castWheel(m_wheelInfo[i], ground);
  raycaster_.forget();

  updateSuspension(step);

  for (int i = 0; i < n; ++i) {
    btWheelInfo& wheel = m_wheelInfo[i];
    btScalar suspensionForce = wheel.m_wheelsSuspensionForce;
    if (suspensionForce > wheel.m_maxSuspensionForce) suspensionForce = wheel.m_maxSuspensionForce;
    btVector3 impulse = wheel.m_raycastInfo.m_contactNormalWS * suspensionForce * step;
    btVector3 relpos = wheel.m_raycastInfo.m_contactPointWS - chassis->getCenterOfMassPosition();
    chassis->applyImpulse(impulse, relpos);
  }

  updateFriction(step);

  const int fwdAxis = getForwardAxis();
  const btVector3 chassisFwd(chassisTrans.getBasis()[0][fwdAxis], chassisTrans.getBasis()[1][fwdAxis],
                             chassisTrans.getBasis()[2][fwdAxis]);
  for (int i = 0; i < n; ++i) {
    btWheelInfo& wheel = m_wheelInfo[i];
    if (wheel.m_raycastInfo.m_isInContact) {
      btVector3 relpos = wheel.m_raycastInfo.m_hardPointWS - chassis->getCenterOfMassPosition();
      btVector3 vel = chassis->getVelocityInLocalPoint(relpos);
      btVector3 fwd = chassisFwd;
      btScalar proj = fwd.dot(wheel.m_raycastInfo.m_contactNormalWS);
      fwd -= wheel.m_raycastInfo.m_contactNormalWS * proj;
      btScalar proj2 = fwd.dot(vel);
      wheel.m_deltaRotation = (proj2 * step) / (wheel.m_wheelsRadius);
      wheel.m_rotation += wheel.m_deltaRotation;
    } else {
      wheel.m_rotation += wheel.m_deltaRotation;
    }
    wheel.m_deltaRotation *= btScalar(0.99);  // a wheel in the air slows
  }
}

void WheelVehicle::updateFriction(btScalar timeStep) {
  // The impulses that keep the wheels from sliding sideways. Bullet works
  // out the sideways and the rolling impulses in two rounds over the wheels,
  // and the contact's offset and velocity in each; nothing is applied until
  // both are done, so one round, with those worked out once, gives the same.
  const int numWheel = getNumWheels();
  if (!numWheel) return;
  btRigidBody* chassis = getRigidBody();
  forwardWS_.resize(numWheel);
  axle_.resize(numWheel);
  relPos_.resize(numWheel);
  forwardImpulse_.resize(numWheel);
  sideImpulse_.resize(numWheel);

  int numWheelsOnGround = 0;
  for (int i = 0; i < numWheel; ++i)
    if (m_wheelInfo[i].m_raycastInfo.m_groundObject) numWheelsOnGround++;

  const btVector3& centre = chassis->getCenterOfMassPosition();
  btScalar sideFactor = btScalar(1.);
  btScalar fwdFactor = 0.5;
  bool sliding = false;
  for (int i = 0; i < numWheel; ++i) {
    btWheelInfo& wheelInfo = m_wheelInfo[i];
    sideImpulse_[i] = btScalar(0.);
    forwardImpulse_[i] = btScalar(0.);
    wheelInfo.m_skidInfo = btScalar(1.);
    if (!wheelInfo.m_raycastInfo.m_groundObject) continue;
    const btVector3& contact = wheelInfo.m_raycastInfo.m_contactPointWS;
    relPos_[i] = contact - centre;
    const btVector3 vel = chassis->getVelocityInLocalPoint(relPos_[i]);
    axle_[i] = axleOf(wheelInfo, getRightAxis());
    const btVector3& surfNormalWS = wheelInfo.m_raycastInfo.m_contactNormalWS;
    btScalar proj = axle_[i].dot(surfNormalWS);
    axle_[i] -= surfNormalWS * proj;
    axle_[i] = axle_[i].normalize();
    forwardWS_[i] = surfNormalWS.cross(axle_[i]);
    forwardWS_[i].normalize();
    sideImpulse_[i] = sideImpulse(*chassis, relPos_[i], vel, axle_[i]);
    // (Bullet scales it by a stiffness of 1 here.)

    btScalar rolling;
    if (wheelInfo.m_engineForce != 0.f) {
      rolling = wheelInfo.m_engineForce * timeStep;
    } else {
      btScalar defaultRollingFrictionImpulse = 0.f;
      btScalar maxImpulse = wheelInfo.m_brake ? wheelInfo.m_brake : defaultRollingFrictionImpulse;
      rolling = rollingFriction(*chassis, relPos_[i], vel, forwardWS_[i], maxImpulse, numWheelsOnGround);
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
  const btVector3 vChassisWorldUp = chassis->getCenterOfMassTransform().getBasis().getColumn(getUpAxis());
  for (int wheel = 0; wheel < numWheel; ++wheel) {
    // Impulses are only ever set for wheels on the ground, whose offset was
    // worked out above.
    btWheelInfo& wheelInfo = m_wheelInfo[wheel];
    if (forwardImpulse_[wheel] != btScalar(0.))
      chassis->applyImpulse(forwardWS_[wheel] * (forwardImpulse_[wheel]), relPos_[wheel]);
    if (sideImpulse_[wheel] != btScalar(0.)) {
      btVector3 rel_pos = relPos_[wheel];
      btVector3 sideImp = axle_[wheel] * sideImpulse_[wheel];
      rel_pos -= vChassisWorldUp * (vChassisWorldUp.dot(rel_pos) * (1.f - wheelInfo.m_rollInfluence));
      chassis->applyImpulse(sideImp, rel_pos);
      // The ground, Bullet's fixed body, takes nothing (no mass).
      auto* groundObject = static_cast<btRigidBody*>(wheelInfo.m_raycastInfo.m_groundObject);
      if (groundObject->getInvMass() != btScalar(0.)) {
        btVector3 rel_pos2 = wheelInfo.m_raycastInfo.m_contactPointWS - groundObject->getCenterOfMassPosition();
        groundObject->applyImpulse(-sideImp, rel_pos2);
      }
    }
  }
}

}  // namespace truck
