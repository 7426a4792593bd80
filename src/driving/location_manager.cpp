#include "driving/location_manager.h"

#include "platform/scene/runtime.h"

namespace truck {

namespace {

// The flag goes last, so a slot marked written always holds a whole triple.
void writeSlot(PrefStore& store, const keys::PositionKeys& k, const Transform& t) {
  Vec3 p = t.position();
  Vec3 e = t.eulerAngles();
  store.setFloat(k.posX, p.x);
  store.setFloat(k.posY, p.y);
  store.setFloat(k.posZ, p.z);
  store.setFloat(k.rotX, e.x);
  store.setFloat(k.rotY, e.y);
  store.setFloat(k.rotZ, e.z);
  store.setInt(k.flag, 1);
}

// False while the slot was never written.
bool readSlot(const PrefStore& store, const keys::PositionKeys& k, Transform& t) {
  if (store.getInt(k.flag) == 0) return false;
  t.setPosition({store.getFloat(k.posX), store.getFloat(k.posY), store.getFloat(k.posZ)});
  t.setEulerAngles({store.getFloat(k.rotX), store.getFloat(k.rotY), store.getFloat(k.rotZ)});
  return true;
}

void copyPlace(const SceneNode& from, SceneNode& to) {
  to.transform().setPositionAndRotation(from.transform().position(), from.transform().rotation());
}

}  // namespace

void LocationManager::start() {
  PrefStore& store = runtime().store();
  // The player's slot only moves its holder; the truck goes there on request.
  if (LocationSaver) readSlot(store, locationKeys_, LocationSaver->transform());
  if (LocationSaver2 && readSlot(store, truckKeys_, LocationSaver2->transform()) && PlayerVehicle) {
    Transform& saver = LocationSaver2->transform();
    PlayerVehicle->transform().setPosition(saver.position());
    PlayerVehicle->transform().setEulerAngles(saver.eulerAngles());
  }
  startRoutine(konumkayit());
}

TimedRoutine LocationManager::konumkayit() {
  for (;;) {
    // Game seconds: nothing is saved while the game is paused.
    co_await WaitSeconds{5.f};
    if (!LocationSaver2 || !LocationFinder) continue;
    copyPlace(*LocationFinder, *LocationSaver2);
    writeSlot(runtime().store(), truckKeys_, LocationSaver2->transform());
  }
}

void LocationManager::locaitonSave() {
  if (!LocationSaver || !LocationFinder) return;
  copyPlace(*LocationFinder, *LocationSaver);
  writeSlot(runtime().store(), locationKeys_, LocationSaver->transform());
}

void LocationManager::locaitonGo() {
  // No test of the slot's flag: before a save the scene's own holder place counts.
  if (LocationSaver && PlayerVehicle) copyPlace(*LocationSaver, *PlayerVehicle);
}

void LocationManager::describe(Describer& d) {
  d.field("LocationSaver", LocationSaver)
      .field("LocationSaver2", LocationSaver2)
      .field("LocationFinder", LocationFinder)
      .field("PlayerVehicle", PlayerVehicle)
      .call("locaitonSave", &LocationManager::locaitonSave)
      .call("locaitonGo", &LocationManager::locaitonGo);
}

}  // namespace truck
