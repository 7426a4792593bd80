/*
 * start records the parent and the offset, and update reapplies that offset in world axes, so a
 * turning parent does not swing the icon around itself. A node without a parent is left alone.
 */
#include "world/minimap_marker.h"

namespace truck {

void MinimapMarker::start() {
  parent = node().parent();
  if (parent) offset = transform().position() - parent->transform().position();
}

void MinimapMarker::update() {
  if (!parent) return;
  const Transform& p = parent->transform();
  transform().setPositionAndRotation(p.position() + offset, levelTurn(p.rotation()));
}

void MinimapMarker::describe(Describer& d) { d.field("offset", offset).field("parent", parent); }

}  // namespace truck
