/*
 * Registers the mission-mode component types with a type registry, each under a fixed text name.
 * The names are what the registry knows the types by, so renaming a class here does not by itself
 * change its registered name. One entry also carries a hook that resets static state.
 */
#include "missions/coin_manager.h"
#include "missions/job_done.h"
#include "missions/menu_mission_manager.h"
#include "missions/menu_truck_manager.h"
#include "missions/mission.h"
#include "missions/mission_button.h"
#include "missions/mission_manager.h"
#include "missions/park_area.h"
#include "missions/pause_menu.h"
#include "missions/timer.h"
#include "missions/trailer.h"
#include "missions/trailer_connect_trigger.h"
#include "missions/trigger_event_system.h"
#include "missions/truck.h"
#include "missions/truck_loader.h"
#include "platform/scene/runtime.h"

namespace truck {

// The mission-mode components.
void registerMissionTypes(TypeRegistry& r) {
  r.add<Mission>("Mission");
  r.add<MissionButton>("MissionButton");
  r.add<MenuMissionManager>("MenuMissionManager");
  // The selection belongs to the class and not to an instance, so destroying a manager does not
  // clear it. The hook puts back -1, which start() treats as no mission.
  r.add<MissionManager>("MissionManager").resetStatics = [] { MissionManager::selectedMission = -1; };
  r.add<Truck>("Truck");
  r.add<TruckLoader>("TruckLoader");
  r.add<MenuTruckManager>("MenuTruckManager");
  r.add<CoinManager>("CoinManager");
  r.add<ParkArea>("ParkArea");
  r.add<Trailer>("Trailer");
  r.add<TrailerConnectTrigger>("TrailerConnectTrigger");
  r.add<TriggerEventSystem>("TriggerEventSystem");
  r.add<JobDone>("JobDone");
  r.add<Timer>("Timer");
  r.add<PauseMenu>("PauseMenu");
}

}  // namespace truck
