/*
 * Runs a job from the index the menu left in a static. At start a valid index leads to StartLevel,
 * which copies the mission's template into the scene, sets up the truck's trailer and the arrow,
 * and then moves the truck to the base point. From then on update() adds up the job time.
 */
#include "missions/mission_manager.h"

#include "missions/mission.h"
#include "missions/park_area.h"
#include "missions/truck.h"
#include "missions/truck_loader.h"
#include "platform/scene/runtime.h"
#include "world/arrow_2d_rotation.h"

namespace truck {

int32_t MissionManager::selectedMission = -1;

void MissionManager::start() {
  // The default of -1 fails this test, so a scene entered without a choice places no mission.
  if (selectedMission >= 0 && selectedMission < static_cast<int32_t>(missions.size())) StartLevel(selectedMission);
}

void MissionManager::update() {
  if (lastMission) jobTime += runtime().deltaTime();
}

void MissionManager::StartLevel(int32_t index) {
  // Checked before the old mission is destroyed, so a bad index or an empty link leaves the
  // running job untouched.
  if (index < 0 || index >= static_cast<int32_t>(missions.size()) || !missions[static_cast<size_t>(index)]) return;
  Scene& s = scene();
  // The replaced mission leaves with its parking space, so that cannot end the new one.
  if (lastMission) s.destroy(lastMission->node());

  const SceneNode& original = missions[static_cast<size_t>(index)]->node();
  SceneNode& copy = s.instantiate(original, original.transform().position(), original.transform().rotation());
  // From here on the links used are those of the copy, not of the template.
  lastMission = copy.get<Mission>();

  if (truckLoader && truckLoader->lastTruck)
    if (Truck* truck = truckLoader->lastTruck->get<Truck>()) truck->ShowTrailer(lastMission->trailer.get());

  if (Arrow2DRotation* arrow = Arrow2DRotation::instance.get()) {
    arrow->node().setActive(true);
    // Searched under the new copy only, so the arrow cannot pick another mission's space; without
    // one its target is cleared.
    ParkArea* space = copy.getInChildren<ParkArea>();
    arrow->_target = space ? &space->node() : nullptr;
  }

  jobTime = 0.f;
  // Comes after ShowTrailer, so the truck's body is already kinematic when it is moved.
  if (truckLoader) truckLoader->Respawn(lastMission->basePoint.get());
}

void MissionManager::describe(Describer& d) {
  d.staticField("selectedMission", selectedMission)
      .field("missions", missions)
      .field("truckLoader", truckLoader)
      .field("lastMission", lastMission)
      .field("jobTime", jobTime)
      .call("StartLevel", &MissionManager::StartLevel);
}

}  // namespace truck
