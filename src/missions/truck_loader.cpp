/*
 * Creates the truck that the stored selection names and places it. Load runs from awake() and can
 * be called again to swap trucks: it destroys the previous copy, instantiates the roster entry,
 * hands it to the minimap and moves it to an instance point. Next and Previous only write the
 * selection, so the visible truck changes at the next Load.
 */
#include "missions/truck_loader.h"

#include "platform/scene/runtime.h"
#include "state/keys.h"
#include "world/minimap_cam.h"

namespace truck {

int32_t TruckLoader::SelectedTruck(const PrefStore& store) { return store.getInt(keys::kTruck, 0); }

void TruckLoader::setSelectedTruck(PrefStore& store, int32_t index) { store.setInt(keys::kTruck, index); }

// A missing roster asset counts as empty, which spares the callers a null check.
int32_t TruckLoader::rosterSize() const { return trucks ? static_cast<int32_t>(trucks->size()) : 0; }

int32_t TruckLoader::shownIndex() const {
  int32_t index = SelectedTruck(runtime().store());
  // A selection outside the roster shows the first truck.
  return index < 0 || index >= rosterSize() ? 0 : index;
}

void TruckLoader::awake() { Load(); }

void TruckLoader::Load() {
  Scene& s = scene();
  if (lastTruck) s.destroy(*lastTruck);
  // Cleared here because the return below, for an empty roster or entry, must not leave a link to
  // the destroyed truck.
  lastTruck.reset();

  // A selection outside the roster is left stored as it is.
  int32_t index = shownIndex();
  const SceneNode* original = rosterSize() > 0 ? (*trucks.data)[static_cast<size_t>(index)] : nullptr;
  if (!original) return;
  SceneNode& copy = s.instantiate(*original, original->transform().position(), original->transform().rotation());
  // Set before Respawn, which moves whatever lastTruck refers to.
  lastTruck = &copy;

  if (MinimapCam* minimap = s.find<MinimapCam>()) minimap->target = &copy;

  // Without instance points the copy keeps the template's position and rotation.
  if (!instancePoints.empty()) {
    int r = runtime().random().range(0, static_cast<int>(instancePoints.size()));
    Respawn(instancePoints[static_cast<size_t>(r)].get());
  }
}

void TruckLoader::Respawn(const SceneNode* point) {
  if (!lastTruck || !point) return;
  lastTruck->transform().setPosition(point->transform().position());
  lastTruck->transform().setRotation(point->transform().rotation());
}

// Both step from the selection as Load reads it, so one outside the roster
// comes back into it on the first step.
void TruckLoader::Next() {
  // In a roster of 3, a stored 2 gives 3 and wraps to 0; a stored 7 counts as 0 and gives 1.
  int32_t next = shownIndex() + 1;
  if (next >= rosterSize()) next = 0;
  setSelectedTruck(runtime().store(), next);
}

void TruckLoader::Previous() {
  int32_t previous = shownIndex() - 1;
  // In a roster of 3, index 0 steps back to 2; an empty roster stores 0 rather than -1.
  if (previous < 0) previous = rosterSize() > 0 ? rosterSize() - 1 : 0;
  setSelectedTruck(runtime().store(), previous);
}

void TruckLoader::describe(Describer& d) {
  // Rebuilt at each description, so it carries the store this object belongs to at that time.
  selected_ = StoredInt{storeOf(*this), keys::kTruck, 0};
  d.staticField("SelectedTruck", selected_)
      .field("lastTruck", lastTruck)
      .field("instancePoints", instancePoints)
      .field("trucks", trucks)
      .call("Load", &TruckLoader::Load)
      .call("Next", &TruckLoader::Next)
      .call("Previous", &TruckLoader::Previous);
}

}  // namespace truck
