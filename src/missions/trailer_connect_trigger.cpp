/*
 * Couples a trailer to the truck whose chassis enters the trigger. The trailer is put under the
 * truck's node and switched on, its wheels go to the truck's rig, and its joint is tied to the
 * truck's connection body. Last, the arrow is aimed at the parking space.
 */
#include "missions/trailer_connect_trigger.h"

#include "missions/mission.h"
#include "missions/mission_manager.h"
#include "missions/park_area.h"
#include "missions/trailer.h"
#include "missions/truck.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/scene/runtime.h"
#include "platform/physics/vehicle_rig.h"
#include "platform/physics/wheel_collider.h"
#include "world/arrow_2d_rotation.h"

namespace truck {

void TrailerConnectTrigger::onTriggerEnter(Collider& other) {
  if (!other.node().compareTag("Chassis")) return;
  Trailer* trailer = root.get();
  // The chassis collider may sit below the truck's root, so the Truck is looked up through its
  // parents.
  Truck* truck = other.node().getInParent<Truck>();
  if (!trailer || !truck) return;

  trailer->connectedTruck = truck;
  trailer->node().setParent(&truck->node(), true);
  trailer->Enable();
  if (truck->driveRig) truck->driveRig->setExtraRearWheels(trailer->wheels, trailer->colliders);
  if (trailer->joint) trailer->joint->setConnectedBody(truck->trailerConnectPointRb.get());

  MissionManager* manager = scene().find<MissionManager>();
  Arrow2DRotation* arrow = Arrow2DRotation::instance.get();
  // The coupling is complete by now; a scene without a manager, placed mission or arrow only skips
  // the aiming.
  if (!manager || !manager->lastMission || !arrow) return;
  if (ParkArea* space = manager->lastMission->node().getInChildren<ParkArea>()) arrow->_target = &space->node();
}

void TrailerConnectTrigger::describe(Describer& d) { d.field("root", root); }

}  // namespace truck
