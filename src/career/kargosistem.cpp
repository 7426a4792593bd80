/*
 * Counts cargo pieces through the shared store instead of a private tally: start clears the count,
 * update copies it each frame, and a trigger entry adds one, destroys the piece and compares the
 * new total with kargosayisi.
 */
#include "career/kargosistem.h"

#include "career/cargo_count.h"
#include "platform/physics/collider.h"
#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

void kargosistem::start() { sayi = cargoCount::reset(runtime().store()); }

void kargosistem::update() { sayi = cargoCount::read(runtime().store()); }

void kargosistem::onTriggerEnter(Collider& other) {
  SceneNode& piece = other.node();
  if (piece.tag() != "kargo" && piece.tag() != "kargo2") return;
  sayi = cargoCount::add(runtime().store());
  runtime().log().line("Kargo Bırakıldı" + runtime().device().formatInt(sayi));
  scene().destroy(piece);
  // The total includes pieces counted by other zones: with kargosayisi 3 and 2 already stored, the
  // next piece here shows finish.
  if (sayi >= kargosayisi) {
    runtime().log().line("Level Tamamlandı");
    if (finish) finish->setActive(true);
  }
}

void kargosistem::sil() { runtime().store().deleteKey(keys::kSayi); }

void kargosistem::describe(Describer& d) {
  d.field("kargosayisi", kargosayisi).field("sayi", sayi).field("finish", finish).call("sil", &kargosistem::sil);
}

}  // namespace truck
