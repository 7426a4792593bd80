#include "world/arrow_direction.h"

#include "platform/scene/scene.h"

namespace truck {

void arrowDirection::update() {
  // The scene is searched only while there is no live target.
  if (!target) {
    auto tagged = scene().findWithTag(isFinish ? "Finish" : "Cargo");
    if (!tagged.empty()) target = tagged.front();
  }
  if (target) transform().lookAt(target->transform().position(), kUp);
}

void arrowDirection::describe(Describer& d) { d.field("isFinish", isFinish).field("target", target); }

}  // namespace truck
