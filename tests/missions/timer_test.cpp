// The mission clock: "{0:00} : {1:00} : {2:00}" of game time since the
// scene started, standing still while paused.
#include "missions/timer.h"

#include "missions_fixture.h"

namespace truck {
namespace {

class Clock : public testing::MissionsFixture {
 protected:
  void SetUp() override {
    load(R"({"name": "Mission", "nodes": [
      {"name": "Clock", "components": [{"type": "TextLabel"}, {"type": "Timer", "timerLabel": "/Clock#TextLabel"}]}
    ]})");
  }
  // Reads the label's text, which is what the player sees, rather than a value inside the timer.
  std::string clock() { return text("/Clock"); }
};

TEST_F(Clock, ReadsZeroInTheFirstFrame) {
  // The first frame adds nothing to the clock whatever its length, so the other tests run one
  // frame before they start counting.
  frames(1, 0.25f);
  EXPECT_EQ(clock(), "00 : 00 : 00");
}

TEST_F(Clock, ShowsMinutesSecondsAndHundredths) {
  frames(1, 0.25f);
  // The cases add up: 239 frames of 0.25 s make 59.75 s, 0.2421875 more make 59.9921875, shown cut
  // to 99 and not rounded up, and the last 0.0078125 makes exactly 60. These lengths are exact in
  // binary, so no rounding error builds up.
  struct Case {
    int frames;
    float dt;
    const char* shown;
  } steps[] = {
      {1, 0.25f, "00 : 00 : 25"},
      {238, 0.25f, "00 : 59 : 75"},
      {1, 0.2421875f, "00 : 59 : 99"},  // just before a minute
      {1, 0.0078125f, "01 : 00 : 00"},
      {21, 0.25f, "01 : 05 : 25"},  // 65.25 s
  };
  for (auto& s : steps) {
    frames(s.frames, s.dt);
    EXPECT_EQ(clock(), s.shown);
  }
}

TEST_F(Clock, MinutesGrowPastTwoDigits) {
  frames(1);
  // Raised so that frames of 60 s are not cut short: 100 of them make 6000 s, which is 100
  // minutes.
  rt->setMaximumDeltaTime(1000.f);
  frames(100, 60.f);
  EXPECT_EQ(clock(), "100 : 00 : 00");
}

TEST_F(Clock, StandsStillWhilePaused) {
  frames(1, 0.25f);
  frames(4, 0.25f);
  EXPECT_EQ(clock(), "00 : 01 : 00");
  rt->setTimeScale(0.f);
  frames(50, 0.25f);
  EXPECT_EQ(clock(), "00 : 01 : 00");
  rt->setTimeScale(1.f);
  frames(1, 0.25f);
  EXPECT_EQ(clock(), "00 : 01 : 25");
}

}  // namespace
}  // namespace truck
