#include "career/task_manager.h"
#include "career/trailer_manager_creer.h"
#include "career/waypoint_manager.h"
#include "platform/runtime.h"

namespace truck {

// The career cargo-job components.
void registerCareerTypes(TypeRegistry& r) {
  r.add<waypointManager>("waypointManager");
  r.add<taskManager>("taskManager");
  r.add<trailerManagerCreer>("trailerManagerCreer");
}

}  // namespace truck
