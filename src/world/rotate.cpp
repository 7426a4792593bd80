/*
 * Adds its step to the node's world Euler angles and writes them back.
 */
#include "world/rotate.h"

#include "platform/scene/scene_node.h"

namespace truck {

void Rotate::fixedUpdate() { transform().setEulerAngles(transform().eulerAngles() + vector3); }

void Rotate::describe(Describer& d) { d.field("vector3", vector3); }

}  // namespace truck
