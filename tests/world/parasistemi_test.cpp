// The score counter writes through to permanent storage at once.
#include "world/parasistemi.h"

#include <limits>

#include "platform/ui/text_label.h"
#include "state/keys.h"
#include "world_fixture.h"

namespace truck {
namespace {

// Remembers what reached it and how often it was made durable.
class CountingBackend : public PrefBackend {
 public:
  // The count lives in the test because the store takes ownership of the backend; flushes must
  // outlive the runtime.
  explicit CountingBackend(int* flushes) : flushes_(flushes) {}
  // Seeds the store with a score of 100, which the label shows before any update.
  std::vector<std::pair<std::string, PrefValue>> loadAll() override { return {{"Player Score", int32_t{100}}}; }
  void commit(const std::vector<Change>&) override {}
  void flush() override { ++*flushes_; }

 private:
  int* flushes_;
};

TEST(ScoreCounter, EachChangeIsFlushedAtOnce) {
  int flushes = 0;
  Runtime::Options o;
  o.store = std::make_unique<PrefStore>(std::make_unique<CountingBackend>(&flushes));
  Runtime rt(std::move(o));
  auto s = std::make_unique<Scene>(rt, "Level");
  SceneNode& n = s->createNode("Counter");
  auto& label = n.add<TextLabel>();
  auto& counter = n.add<parasistemi>();
  counter.scoreText = &label;
  // The label shows the counter that playerScore points to, here the component itself.
  counter.playerScore = &counter;
  rt.replaceScene(std::move(s));
  rt.frame(0.02f);
  EXPECT_EQ(label.text, "100");
  // Taken after the first frame, so flushes made during start-up do not count.
  int before = flushes;
  counter.UpdateScore(250);
  EXPECT_EQ(flushes, before + 1);
  EXPECT_FALSE(rt.store().hasPending());
  EXPECT_EQ(rt.store().getInt(keys::kPlayerScore), 350);
}

TEST(ScoreCounter, HoldsAtTheEndsOfTheStoredRange) {
  Runtime rt;
  // Five below the top, so adding 10 must stop at the maximum instead of wrapping to a negative
  // score.
  rt.store().setInt(keys::kPlayerScore, std::numeric_limits<int32_t>::max() - 5);
  auto s = std::make_unique<Scene>(rt, "Level");
  auto& counter = s->createNode("Counter").add<parasistemi>();
  rt.replaceScene(std::move(s));
  rt.frame(0.02f);
  counter.UpdateScore(10);
  EXPECT_EQ(rt.store().getInt(keys::kPlayerScore), std::numeric_limits<int32_t>::max());
  // Sets the live value alone, while the store still holds the maximum: reaching the minimum shows
  // that UpdateScore adds to para, not to the stored score.
  counter.para = std::numeric_limits<int32_t>::min() + 1;
  counter.UpdateScore(-10);
  EXPECT_EQ(counter.para, std::numeric_limits<int32_t>::min());
}

TEST(ScoreCounter, WithoutTextOrShownCounterNothingBreaks) {
  Runtime rt;
  auto s = std::make_unique<Scene>(rt, "Level");
  SceneNode& n = s->createNode("Counter");
  auto& label = n.add<TextLabel>();
  label.text = "keep";
  auto& counter = n.add<parasistemi>();
  // playerScore stays empty, so the text is left alone, but the score is still saved: 0 + 5.
  counter.scoreText = &label;  // no counter to show
  rt.replaceScene(std::move(s));
  rt.frames(2, 0.02f);
  counter.UpdateScore(5);
  rt.frame(0.02f);
  EXPECT_EQ(label.text, "keep");
  EXPECT_EQ(rt.store().getInt(keys::kPlayerScore), 5);
}

}  // namespace
}  // namespace truck
