/*
 * Ties each physics and vehicle component class to a name in the caller's type registry. Each
 * string spells its class name exactly, and nothing is kept here: the registry passed in holds the
 * result, so a component left off this list is not registered by this function.
 */
#include "platform/physics/box_collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/plane_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/runtime.h"
#include "platform/physics/speedometer.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/trailer_behaviour.h"
#include "platform/physics/vehicle_light.h"
#include "platform/physics/vehicle_rig.h"
#include "platform/physics/wheel_collider.h"

namespace truck {

// The physics and vehicle components.
void registerPhysicsTypes(TypeRegistry& r) {
  r.add<RigidBody>("RigidBody");
  r.add<BoxCollider>("BoxCollider");
  r.add<SphereCollider>("SphereCollider");
  r.add<PlaneCollider>("PlaneCollider");
  r.add<WheelCollider>("WheelCollider");
  r.add<Joint>("Joint");
  r.add<VehicleRig>("VehicleRig");
  r.add<VehicleLight>("VehicleLight");
  r.add<TrailerBehaviour>("TrailerBehaviour");
  r.add<Speedometer>("Speedometer");
}

}  // namespace truck
