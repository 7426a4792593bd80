// The autopilot on the shipped scenes: whole career jobs from the menu to
// the payout, and the same run twice from one seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/autopilot.h"

namespace truck {
namespace {

struct PilotRun {
  AutopilotResult result;
  std::string output;
};

PilotRun autopilot(int jobs, uint64_t seed) {
  AutopilotOptions o;
  o.jobs = jobs;
  o.seed = seed;
  o.memoryStore = true;
  o.statusEvery = 0;
  std::FILE* f = std::tmpfile();
  o.out = f;
  PilotRun r;
  r.result = runAutopilot(o);
  std::rewind(f);
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, f)) r.output.append(buf, n);
  std::fclose(f);
  // Wall time is the one line that differs between equal runs.
  size_t at = r.output.find("wall time: ");
  if (at != std::string::npos) r.output.erase(at, r.output.find('\n', at) + 1 - at);
  return r;
}

TEST(Autopilot, DeliversWholeCareerJobsAndIsPaidForEach) {
  PilotRun r = autopilot(2, 7);
  ASSERT_EQ(r.result.exitCode, 0) << r.output;
  EXPECT_EQ(r.result.jobsDone, 2);
  EXPECT_EQ(r.result.completedJobs, 2);
  // Each job pays at least its base pay plus ten a ton.
  EXPECT_GE(r.result.totalMoney, 2 * (2000 + 200)) << r.output;
  // The second offer is found at the depot of the first delivery, without giving up.
  for (const char* seen : {"Offer: ", " TONS", " + EXTRAS", "Job taken", "Earnings $", "Job 2 of 2 delivered",
                           " 0 given up"})
    EXPECT_NE(r.output.find(seen), std::string::npos) << seen << "\n" << r.output;
}

TEST(Autopilot, TheSameSeedGivesTheSameRun) {
  PilotRun a = autopilot(1, 3), b = autopilot(1, 3);
  ASSERT_EQ(a.result.exitCode, 0) << a.output;
  EXPECT_EQ(a.result.stateHash, b.result.stateHash);
  EXPECT_EQ(a.output, b.output);
  EXPECT_EQ(a.result.frames, b.result.frames);
}

}  // namespace
}  // namespace truck
