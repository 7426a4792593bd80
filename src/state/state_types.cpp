#include "platform/scene/runtime.h"
#include "state/loading_manager.h"
#include "state/main_menu.h"

namespace truck {

// The loaders and saved-state components.
void registerStateTypes(TypeRegistry& r) {
  r.add<LoadingManager>("LoadingManager").resetStatics = [] { LoadingManager::instance.reset(); };
  r.add<MainMenu>("MainMenu");
}

}  // namespace truck
