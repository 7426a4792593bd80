#include "world/parasistemi.h"

#include <limits>

#include "platform/scene/runtime.h"
#include "platform/ui/text_label.h"
#include "state/keys.h"

namespace truck {

void parasistemi::start() { para = runtime().store().getInt(keys::kPlayerScore, 0); }

void parasistemi::update() {
  if (!scoreText || !playerScore) return;
  // Rewritten only when the score changed, so a steady score costs nothing.
  if (shown_ == playerScore->para && shownOn_ == scoreText) return;
  shown_ = playerScore->para;
  shownOn_ = scoreText;
  scoreText->text = runtime().device().formatInt(playerScore->para);
}

void parasistemi::UpdateScore(int32_t amount) {
  // Held to the stored range rather than wrapping round.
  int64_t sum = static_cast<int64_t>(para) + amount;
  if (sum > std::numeric_limits<int32_t>::max()) sum = std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) sum = std::numeric_limits<int32_t>::min();
  para = static_cast<int32_t>(sum);
  PrefStore& store = runtime().store();
  store.setInt(keys::kPlayerScore, para);
  store.save(true);  // a failure is kept; the frame's save tells the player
}

void parasistemi::describe(Describer& d) {
  d.field("scoreText", scoreText)
      .field("playerScore", playerScore)
      .field("para", para)
      .call("UpdateScore", &parasistemi::UpdateScore);
}

}  // namespace truck
