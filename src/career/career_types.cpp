/*
 * Binds the seven career component classes to the names the type registry knows them by, so a name
 * here has to stay the same as the one used wherever a component is asked for by name.
 */
#include "career/kargosistem.h"
#include "career/leave_trailer_creer1.h"
#include "career/target_change_color.h"
#include "career/task_manager.h"
#include "career/trailer_manager.h"
#include "career/trailer_manager_creer.h"
#include "career/waypoint_manager.h"
#include "platform/scene/runtime.h"

namespace truck {

// The career cargo-job components.
void registerCareerTypes(TypeRegistry& r) {
  r.add<waypointManager>("waypointManager");
  r.add<taskManager>("taskManager");
  r.add<trailerManager>("trailerManager");
  r.add<trailerManagerCreer>("trailerManagerCreer");
  r.add<leaveTrailerCreer1>("leaveTrailerCreer1");
  r.add<kargosistem>("kargosistem");
  r.add<targetChangeColor>("targetChangeColor");
}

}  // namespace truck
