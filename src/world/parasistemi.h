// A score counter kept in "Player Score" across scenes and runs, with a
// text that shows the score of the counter it is given.
#pragma once
#include <cstdint>

#include "platform/scene/game_script.h"
#include "platform/core/link.h"

namespace truck {

class TextLabel;

class parasistemi : public GameScript {
 public:
  Link<TextLabel> scoreText;     // shows playerScore's para
  Link<parasistemi> playerScore;  // the counter shown: itself or another of the scene
  int32_t para = 0;              // this counter's score

  // Adds amount (negative takes away) and stores the score at once.
  void UpdateScore(int32_t amount);

  void start() override;
  void update() override;
  void describe(Describer& d) override;

 private:
  int64_t shown_ = INT64_MIN;      // the score last written, and where
  Link<TextLabel> shownOn_;
};

}  // namespace truck
