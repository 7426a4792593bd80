/*
 * Takes one "Cargo" piece per marker and adds it to the stored count the scene's markers share.
 * start clears that count, update copies it into sayi each frame, and the entry handler adds to
 * it, latches filled_, drops the marker's box collider and repaints. finish is shown when the
 * shared total, not this marker's own piece, reaches kargosayisi.
 */
#include "career/target_change_color.h"

#include "career/cargo_count.h"
#include "platform/physics/box_collider.h"
#include "platform/media/mesh_renderer.h"
#include "platform/scene/runtime.h"

namespace truck {

void targetChangeColor::start() { sayi = cargoCount::reset(runtime().store()); }

void targetChangeColor::update() { sayi = cargoCount::read(runtime().store()); }

void targetChangeColor::onTriggerEnter(Collider& other) {
  // The latch stops a second piece that arrives while the collider still exists from being
  // counted.
  if (filled_ || other.node().tag() != "Cargo") return;
  runtime().log().line("girdi" + runtime().device().formatInt(cargoCount::read(runtime().store())));
  sayi = cargoCount::add(runtime().store());
  filled_ = true;
  // Off at once, so no exit of this piece turns it blue again; gone at frame end.
  if (auto* box = node().get<BoxCollider>()) {
    box->setEnabled(false);
    scene().destroy(*box);
  }
  paint(finishColor);
  if (sayi >= kargosayisi && finish) finish->setActive(true);
}

void targetChangeColor::onTriggerExit(Collider& other) {
  if (other.node().tag() == "Cargo") paint(baseColor);
}

void targetChangeColor::ChangeColor() { paint(baseColor); }

void targetChangeColor::paint(const Color& c) {
  for (auto& r : _rend)
    if (r) r->material().color = c;
}

void targetChangeColor::describe(Describer& d) {
  d.field("_rend", _rend)
      .field("baseColor", baseColor)
      .field("finishColor", finishColor)
      .field("kargosayisi", kargosayisi)
      .field("sayi", sayi)
      .field("finish", finish)
      .call("ChangeColor", &targetChangeColor::ChangeColor);
}

}  // namespace truck
