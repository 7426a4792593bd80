/*
 * Keeps axis values and key states by name; endFrame ends what lasts one frame, while held keys
 * and the other axes carry over.
 */
#include "platform/input.h"

namespace truck {

float Input::axis(std::string_view name) const {
  auto it = axes_.find(std::string(name));
  return it == axes_.end() ? 0.f : it->second;
}

void Input::setAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }

void Input::pressKey(std::string_view key) {
  std::string k(key);
  // A key already held gives no new down event, so repeated presses count once.
  if (!held_.count(k)) down_.insert(k);
  held_.insert(k);
}

void Input::releaseKey(std::string_view key) { held_.erase(std::string(key)); }

void Input::tapKey(std::string_view key) {
  pressKey(key);
  tapped_.insert(std::string(key));
}

void Input::endFrame() {
  down_.clear();
  // Tapped keys must be released before their list is cleared.
  for (auto& k : tapped_) held_.erase(k);
  tapped_.clear();
  static const std::string scroll = "Mouse ScrollWheel";  // no allocation per frame
  if (auto it = axes_.find(scroll); it != axes_.end()) it->second = 0.f;
}

}  // namespace truck
