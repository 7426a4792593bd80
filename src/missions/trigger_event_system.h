// A relay on a trigger volume: a body whose collider carries one of the
// listed tags runs the scene's actions as it enters or leaves. No state.
#pragma once
#include <string>
#include <vector>

#include "platform/scene/event.h"
#include "platform/scene/game_script.h"

namespace truck {

class TriggerEventSystem : public GameScript {
 public:
  std::vector<std::string> tagMask;  // tags that count, compared exactly; others are ignored
  Event onBodyEnter;                 // run, in order, when a counted body enters
  Event onBodyExit;                  // run, in order, when a counted body leaves

  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void describe(Describer& d) override;

 private:
  bool counts(const Collider& other) const;
};

}  // namespace truck
