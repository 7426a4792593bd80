/*
 * Enters nine component types in the TypeRegistry it is handed, each under a text name spelled
 * like its class; registerPlatformTypes calls it between the UI and media registrations, so a new
 * component of this group needs its own line here.
 */
#include "platform/box_collider.h"
#include "platform/joint.h"
#include "platform/mesh_renderer.h"
#include "platform/rigid_body.h"
#include "platform/runtime.h"
#include "platform/sphere_collider.h"
#include "platform/trailer_behaviour.h"
#include "platform/vehicle_light.h"
#include "platform/vehicle_rig.h"
#include "platform/wheel_collider.h"

namespace truck {

// The physics, vehicle and drawing components.
void registerPhysicsTypes(TypeRegistry& r) {
  r.add<RigidBody>("RigidBody");
  r.add<BoxCollider>("BoxCollider");
  r.add<SphereCollider>("SphereCollider");
  r.add<WheelCollider>("WheelCollider");
  r.add<Joint>("Joint");
  r.add<VehicleRig>("VehicleRig");
  r.add<VehicleLight>("VehicleLight");
  r.add<TrailerBehaviour>("TrailerBehaviour");
  r.add<MeshRenderer>("MeshRenderer");
}

}  // namespace truck
