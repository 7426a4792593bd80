// Graphics quality: the platform's ordered list of named levels and the
// one in force. The front end reads the level; the menu steps it.
#pragma once
#include <string>
#include <vector>

#include "platform/scene/runtime.h"

namespace truck {

class QualitySettings : public Service {
 public:
  QualitySettings();

  // The runtime's quality settings, made with the defaults on first use.
  static QualitySettings& of(Runtime& rt);

  const std::vector<std::string>& names() const { return names_; }
  int levelCount() const { return static_cast<int>(names_.size()); }
  int level() const { return level_; }
  // The name of a level, "" outside the list.
  std::string name(int level) const;
  std::string currentName() const { return name(level_); }

  // Clamped to the list.
  void setLevel(int level);
  // One step up or down, stopping at either end.
  void increaseLevel() { setLevel(level_ + 1); }
  void decreaseLevel() { setLevel(level_ - 1); }
  // A new list; the level is clamped into it. An empty list keeps the old one.
  void setLevels(std::vector<std::string> names, int level);

 private:
  std::vector<std::string> names_;
  int level_ = 0;
};

}  // namespace truck
